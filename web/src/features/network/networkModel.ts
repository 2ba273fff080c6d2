import type { z } from "zod";
import type { PeopleListEntry, PeopleListInput, PeopleTotalInput, PersonCan } from "@pylo/contract";
import { m } from "../../messages";
import type { BadgeTone } from "../../ui";
import type { PeopleTableRow } from "../../kits/tables/PeopleTable";
import { deleteTitle as sharedDeleteTitle } from "../../kits/tables/deleteTitle";
import { PAGE_SIZE } from "../../kits/tables/pagination";
import { pairAction } from "../../kits/tables/pairAction";
import { tagTone } from "../../kits/tagColours";

// The network screen's pure rules: what its address means, what it sends, and what the bulk bar
// offers for a selection.

export type NetworkSearch = Partial<PeopleListInput>;
type Scope = "mein" | "team";

export const FACETS = ["tags", "companies", "roles", "locations", "lists"] as const;
export type FacetKey = (typeof FACETS)[number];

export interface ScoreRange {
  min: number;
  max: number;
}

export function scoreRange(search: NetworkSearch): ScoreRange {
  return { min: search.scoreMin ?? 0, max: search.scoreMax ?? 100 };
}

export type PeopleFilterObject = z.input<typeof PeopleTotalInput>;

/** What `people.list` and `people.total` are asked, beside sort and paging. */
export function filterObject(search: NetworkSearch, scope: Scope, teamAccountId: string | null): PeopleFilterObject {
  const filter: Record<string, unknown> = { search: search.search };
  for (const key of FACETS) {
    const values = search[key];
    if (values?.length) filter[key] = values;
  }
  const range = scoreRange(search);
  if (range.min > 0) filter.scoreMin = range.min;
  if (range.max < 100) filter.scoreMax = range.max;
  filter.networkChannel = "all";
  filter.scope = scope;
  if (scope === "team" && teamAccountId) filter.teamAccountId = teamAccountId;
  return filter as PeopleFilterObject;
}

export function listInput(search: NetworkSearch, filter: PeopleFilterObject): PeopleListInput {
  return {
    ...filter,
    sort: search.sort ?? "interaction",
    limit: PAGE_SIZE,
    offset: search.offset ?? 0,
  } as PeopleListInput;
}

/** A change of the filters goes back to the first page; empty facets leave the address. */
export function withFilters(
  search: NetworkSearch,
  patch: Partial<Record<FacetKey, string[]>> & Partial<NetworkSearch>,
): NetworkSearch {
  const next: NetworkSearch = { ...search, ...patch };
  for (const key of FACETS) if (key in patch && !next[key]?.length) delete next[key];
  delete next.offset;
  return next;
}

export function withScoreRange(search: NetworkSearch, range: ScoreRange): NetworkSearch {
  const next = withFilters(search, {});
  if (range.min > 0) next.scoreMin = range.min;
  else delete next.scoreMin;
  if (range.max < 100) next.scoreMax = range.max;
  else delete next.scoreMax;
  return next;
}

/** The filter card's reset: scope, team and sort stay. */
export function resetFilters(search: NetworkSearch): NetworkSearch {
  const next = { ...search };
  for (const key of ["search", ...FACETS, "scoreMin", "scoreMax", "offset"] as const) delete next[key];
  return next;
}

export function withOffset(search: NetworkSearch, offset: number): NetworkSearch {
  const next = { ...search };
  if (offset > 0) next.offset = offset;
  else delete next.offset;
  return next;
}

export interface NetworkRow extends PeopleTableRow {
  role: string | null;
  origin?: "team" | "both";
  canDelete: boolean;
  can: PersonCan;
  tags: { label: string; tone: BadgeTone }[];
}

export function toRow(entry: PeopleListEntry): NetworkRow {
  return {
    id: entry.id,
    displayName: entry.displayName,
    imageUrl: entry.imageUrl,
    primaryEmail: entry.primaryEmail,
    score: entry.score,
    lastInteractionAt: entry.lastInteractionAt,
    subtitle:
      entry.meetingsAll > 0
        ? m.network_subtitle({
            n: entry.meetingsAll,
            meetingsAll: String(entry.meetingsAll),
            meetings90: String(entry.meetings90),
          })
        : entry.primaryEmail,
    tags: entry.tags.map((t) => ({ label: t.name, tone: tagTone(t.color) })),
    role: entry.role,
    company: entry.company,
    location: entry.location,
    restricted: entry.accessLevel !== "full",
    canDelete: entry.can.delete,
    can: entry.can,
    sources: entry.sources,
    origin: entry.origin,
  };
}

/**
 * Link or merge for two selected people, by the one rule of the bulk bars: a merge gives one card
 * up, which must be the user's own, while a colleague's card may stay.
 */
export function networkPair(selected: ReadonlySet<string>, rows: readonly NetworkRow[], scope: Scope) {
  return pairAction(selected, rows, scope === "team", { drop: (r) => r.can.merge });
}

/**
 * Whether an action may change anything in the selection: a selected row of this page allows it,
 * and so does a selected id on another page (the server answers what it refused there).
 */
export function selectionAllows(
  selected: ReadonlySet<string>,
  rows: readonly NetworkRow[],
  action: "delete" | "share",
): boolean {
  const shown = new Map(rows.map((r) => [r.id, r]));
  return [...selected].some((id) => shown.get(id)?.can[action] ?? true);
}

/** The ids a delete may act on: rows of this page that may not be deleted drop out, others stay. */
export function deletableIds(ids: Iterable<string>, rows: readonly NetworkRow[]): string[] {
  const blocked = new Set(rows.filter((r) => !r.can.delete).map((r) => r.id));
  return [...ids].filter((id) => !blocked.has(id));
}

export const deleteTitle = (ids: readonly string[], rows: readonly NetworkRow[], count: (n: number) => string) =>
  sharedDeleteTitle(ids, rows, (r) => r.displayName, { one: m.network_delete_one, many: m.network_delete_many }, count);

/** Distinct tags of the selected people shown on this page; the first tone seen wins. */
export function removableTags(selected: ReadonlySet<string>, rows: readonly NetworkRow[]) {
  const tags = new Map<string, BadgeTone>();
  for (const row of rows) {
    if (!selected.has(row.id)) continue;
    for (const t of row.tags) if (!tags.has(t.label)) tags.set(t.label, t.tone);
  }
  return [...tags].map(([label, tone]) => ({ label, tone }));
}

/** The label of a facet trigger: the placeholder, one or two names, or two names and "+n". */
export function facetSummary(selected: readonly string[], placeholder: string): string {
  if (selected.length === 0) return placeholder;
  if (selected.length <= 2) return selected.join(", ");
  return `${selected.slice(0, 2).join(", ")} +${selected.length - 2}`;
}
