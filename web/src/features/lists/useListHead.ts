import { useQuery } from "@tanstack/react-query";
import { useMemo, useState } from "react";
import type { ListDetail, ListSummary } from "@pylo/contract";
import { apiQueryUtils } from "../../api";
import { LIVE_STALE_MS } from "../../kits/liveFigures";

/** What the list page shows of a list besides its members and fields: header, view bar, filter and toolbars. */
export type ListHead = Omit<ListDetail, "members" | "filteredCount" | "fields">;

/**
 * A list of the shell's lists as its page's head. Only its page names who shared a list in, and
 * its fields, so that is for the lists of the user's own accounts, with the fields still to come.
 */
export function headOfSummary(summary: ListSummary | undefined, ownAccountIds: readonly string[]): ListHead | null {
  if (!summary || !ownAccountIds.includes(summary.homeAccountId)) return null;
  const { pinPosition: _pin, sharedTeams: _teams, sharedWith: _with, ...head } = summary;
  return { ...head, shared: null };
}

/** The head of a page of members, without the fields, which the page hands on apart. */
function headOfPage(page: ListDetail | undefined): ListHead | null {
  if (!page) return null;
  const { members: _members, filteredCount: _count, fields: _fields, ...head } = page;
  return head;
}

const sameValue = (a: unknown, b: unknown): boolean => {
  if (a instanceof Date && b instanceof Date) return a.getTime() === b.getTime();
  if (a && b && typeof a === "object" && typeof b === "object") {
    const keys = Object.keys(a);
    return (
      keys.length === Object.keys(b).length &&
      keys.every((key) => (a as Record<string, unknown>)[key] === (b as Record<string, unknown>)[key])
    );
  }
  return a === b;
};

/** Whether two heads show the same: the page's answer then leaves the header as it was drawn. */
export function sameHead(a: ListHead, b: ListHead): boolean {
  const keys = Object.keys(a) as (keyof ListHead)[];
  return keys.length === Object.keys(b).length && keys.every((key) => sameValue(a[key], b[key]));
}

/** `head`, or the object it replaces while it shows the same. */
function useSteadyHead(head: ListHead | null): ListHead | null {
  const [steady, setSteady] = useState(head);
  if (head === steady || (head && steady && sameHead(steady, head))) return steady;
  setSteady(head);
  return head;
}

/**
 * The list's head before and whatever its page of members answers, so the page keeps its frame:
 * from that answer once there is one; before it, from the lists the shell already holds; and when
 * the page was refused with the user's filter or sort, from the list's page without them, so the
 * user can see and mend what was refused. The head stays the same object while what it shows does
 * not change, so the members' answer leaves the header alone; the list's `fields` come apart, once
 * a page has told them. `failed` once no source can give it.
 */
export function useListHead(
  listId: string,
  members: { data: ListDetail | undefined; isError: boolean },
  refusedForQuery: boolean,
  ownAccountIds: readonly string[] | undefined,
) {
  const summary = useQuery({
    ...apiQueryUtils.lists.list.queryOptions({ input: { filter: "all" } }),
    staleTime: LIVE_STALE_MS,
    select: (lists) => lists.find((l) => l.id === listId),
  });
  const plain = useQuery({
    ...apiQueryUtils.lists.get.queryOptions({ input: { id: listId, limit: 1, offset: 0 } }),
    enabled: members.isError && refusedForQuery,
  });
  const early = useMemo(() => headOfSummary(summary.data, ownAccountIds ?? []), [summary.data, ownAccountIds]);
  const fromMembers = useMemo(() => headOfPage(members.data), [members.data]);
  const fromPlain = useMemo(() => headOfPage(plain.data), [plain.data]);
  const failed = !members.data && members.isError && (!refusedForQuery || plain.isError);
  const head = useSteadyHead(
    failed ? null : members.data ? fromMembers : members.isError ? (fromPlain ?? early) : early,
  );
  const fields = members.data?.fields ?? (members.isError ? plain.data?.fields : undefined);
  return { head, fields, failed };
}
