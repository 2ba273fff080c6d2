import { useQuery } from "@tanstack/react-query";
import { useMemo } from "react";
import type { ListDetail, ListSummary } from "@pylo/contract";
import { apiQueryUtils } from "../../api";
import { LIVE_STALE_MS } from "../../kits/liveFigures";

/**
 * What the list page shows of a list besides its members: header, view bar, filter and toolbars;
 * `fields` once the list's page has told them.
 */
export type ListHead = Omit<ListDetail, "members" | "filteredCount" | "fields"> & { fields?: ListDetail["fields"] };

/**
 * A list of the shell's lists as its page's head. Only its page names who shared a list in, and
 * its fields, so that is for the lists of the user's own accounts, with the fields still to come.
 */
export function headOfSummary(summary: ListSummary | undefined, ownAccountIds: readonly string[]): ListHead | null {
  if (!summary || !ownAccountIds.includes(summary.homeAccountId)) return null;
  const { pinPosition: _pin, sharedTeams: _teams, sharedWith: _with, ...head } = summary;
  return { ...head, shared: null };
}

/**
 * The list's head before and whatever its page of members answers, so the page keeps its frame:
 * from that answer once there is one; before it, from the lists the shell already holds; and when
 * the page was refused with the user's filter or sort, from the list's page without them, so the
 * user can see and mend what was refused. `failed` once
 * no source can give it.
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
  if (members.data) return { head: members.data, failed: false };
  if (!members.isError) return { head: early, failed: false };
  if (!refusedForQuery || plain.isError) return { head: null, failed: true };
  return { head: plain.data ?? early, failed: false };
}
