import { useQuery } from "@tanstack/react-query";
import { apiQueryUtils } from "../../api";
import type { ListSummary } from "@pylo/contract";
import type { LiveCount, NetworkLive } from "./navigation";
import type { ScopeInput } from "../../kits/scope";
import { LIVE_STALE_MS } from "../../kits/liveFigures";

function live(query: { data?: { count: number }; isError: boolean }): LiveCount {
  if (query.data) return query.data.count;
  return query.isError ? null : undefined;
}

/** The counts and lists of the network sidebar, read on every shell page whatever the mode. */
export function useShellLive(scope: ScopeInput): NetworkLive {
  const people = useQuery({ ...apiQueryUtils.people.total.queryOptions({ input: scope }), staleTime: LIVE_STALE_MS });
  const companies = useQuery({
    ...apiQueryUtils.companies.total.queryOptions({ input: scope }),
    staleTime: LIVE_STALE_MS,
  });
  const legal = useQuery({
    ...apiQueryUtils.legalOrganisations.total.queryOptions({ input: scope }),
    staleTime: LIVE_STALE_MS,
  });
  const merges = useQuery({ ...apiQueryUtils.merges.total.queryOptions({ input: {} }), staleTime: LIVE_STALE_MS });
  const lists = useQuery({
    ...apiQueryUtils.lists.list.queryOptions({ input: { filter: "all" } }),
    staleTime: LIVE_STALE_MS,
  });
  const listData: ListSummary[] | null | undefined = lists.data ?? (lists.isError ? null : undefined);
  return {
    people: live(people),
    companies: live(companies),
    legalOrganisations: live(legal),
    merges: live(merges),
    lists: listData,
  };
}
