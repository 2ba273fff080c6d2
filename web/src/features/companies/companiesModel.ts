import type { CompaniesListInput, CompanyListEntry, ListSummary } from "@pylo/contract";
import { m } from "../../messages";
import type { ScopeInput } from "../../kits/scope";
import { deleteTitle as sharedDeleteTitle } from "../../kits/tables/deleteTitle";
import { PAGE_SIZE } from "../../kits/tables/pagination";
import { copyTargets } from "../../kits/listTargets";

// The companies screen's pure rules: what its address means, what it sends, and what the bulk bar
// offers for a selection.

export type CompaniesSearch = Partial<CompaniesListInput>;
export type CompaniesSort = CompaniesListInput["sort"];

/** The id of the add-to-list entry that creates a new list first. */
export const CREATE_LIST = "__create__";

export function companiesListInput(search: CompaniesSearch, scope: ScopeInput): CompaniesListInput {
  return {
    ...scope,
    ...(search.search ? { search: search.search } : {}),
    sort: search.sort ?? "interaction",
    limit: PAGE_SIZE,
    offset: search.offset ?? 0,
  };
}

export function withSearch(search: CompaniesSearch, text: string): CompaniesSearch {
  const next: CompaniesSearch = { ...search, search: text.trim() || undefined };
  delete next.offset;
  if (!next.search) delete next.search;
  return next;
}

export function withSort(search: CompaniesSearch, sort: CompaniesSort): CompaniesSearch {
  const next: CompaniesSearch = { ...search, sort };
  delete next.offset;
  return next;
}

export function withTeam(search: CompaniesSearch, teamAccountId: string): CompaniesSearch {
  const next: CompaniesSearch = { ...search, teamAccountId };
  delete next.offset;
  return next;
}

export function withOffset(search: CompaniesSearch, offset: number): CompaniesSearch {
  const next: CompaniesSearch = { ...search, offset };
  if (offset <= 0) delete next.offset;
  return next;
}

/** Static company lists, then the entry that creates one. */
export function addToListChoices(lists: readonly ListSummary[]): { value: string; label: string }[] {
  return [
    ...copyTargets(lists, "company").map((l) => ({ value: l.id, label: l.name })),
    { value: CREATE_LIST, label: m.companies_create_list() },
  ];
}

/** Whether a bulk action may run on the selection: some selected row allows it, or rows of other pages are selected. */
export function selectionCan(
  selected: ReadonlySet<string>,
  rows: readonly CompanyListEntry[],
  action: keyof CompanyListEntry["can"],
): boolean {
  const shown = rows.filter((r) => selected.has(r.id));
  return shown.length < selected.size || shown.some((r) => r.can[action]);
}

export const deleteTitle = (ids: readonly string[], rows: readonly CompanyListEntry[]) =>
  sharedDeleteTitle(ids, rows, (r) => r.name, {
    one: m.companies_delete_title_one,
    many: m.companies_delete_title_many,
  });

/** A company's web address as a link: always https, whatever the record wrote in front of it. */
export function websiteHref(website: string): string {
  return `https://${website.replace(/^https?:\/\//i, "")}`;
}
