import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { getRouteApi, useLocation, useNavigate } from "@tanstack/react-router";
import { useMemo, useRef } from "react";
import { apiQueryUtils } from "../../api";
import type { DeckValue } from "../../kits/filters/FilterDeck";
import { getStoredScope, getStoredTeam, resolveScopeChoice } from "../../kits/scope";
import { chipColours, tagTone } from "../../kits/tagColours";
import { useShownOffset, useTopOnPageTurn } from "../../kits/tables/usePageTurn";
import { filterObject, listInput, toRow, type NetworkSearch } from "./networkModel";

const route = getRouteApi("/_app/netzwerk");

/**
 * The network screen's reads: the scope and team the address asks for, the page of people and
 * their count under the address's filters, the filter suggestions and the lists, and how the
 * address changes.
 */
export function useNetworkPeople() {
  const search = route.useSearch() as NetworkSearch;
  const raw = useLocation({ select: (l) => l.search }) as Record<string, unknown>;
  const navigate = useNavigate();

  const accounts = useQuery(apiQueryUtils.team.myAccounts.queryOptions({ input: {} }));
  const teams = (accounts.data ?? []).filter((a) => a.kind === "team");
  const choice = resolveScopeChoice({
    searchScope: raw.scope,
    searchTeamAccountId: raw.teamAccountId,
    storedScope: getStoredScope(),
    storedTeam: getStoredTeam(),
    accounts: accounts.data,
  });
  // Without any team the team view reads the own data below its notice, as every screen does.
  const scope = choice.scope;
  const team = teams.find((t) => t.accountId === choice.teamAccountId);
  const filter = filterObject(search, scope, choice.teamAccountId);
  const input = listInput(search, filter);

  const suggest = useQuery(apiQueryUtils.search.suggest.queryOptions({ input: {} }));
  const lists = useQuery(apiQueryUtils.lists.list.queryOptions({ input: { filter: "all" } }));
  // The team view waits for the accounts: asked before, it would read without its team and again with it.
  const settled = scope !== "team" || !accounts.isPending;
  const people = useQuery({
    ...apiQueryUtils.people.list.queryOptions({ input }),
    placeholderData: keepPreviousData,
    enabled: settled,
  });
  const total = useQuery({
    ...apiQueryUtils.people.total.queryOptions({ input: filter }),
    placeholderData: keepPreviousData,
    enabled: settled,
  });
  const rows = useMemo(() => (people.data ?? []).map(toRow), [people.data]);
  // Another page keeps the rows on show until its own arrive: the pager tells their range meanwhile.
  const turning = people.isPlaceholderData;
  const shownOffset = useShownOffset(search.offset ?? 0, turning);
  const tableRef = useRef<HTMLDivElement>(null);
  useTopOnPageTurn(tableRef, shownOffset);

  const update = (next: NetworkSearch, push = false) =>
    void navigate({ to: "/netzwerk", search: next as never, replace: !push });

  const suggestions = useMemo(
    () => ({
      tags: (suggest.data?.tags ?? []).map((t) => ({ label: t.name, ...chipColours(tagTone(t.color)) })),
      lists: (suggest.data?.lists ?? []).map((l) => ({ label: l.name })),
      companies: (suggest.data?.companies ?? []).map((c) => ({ label: c.name })),
    }),
    [suggest.data],
  );
  const deckValue: DeckValue = {
    tags: search.tags ?? [],
    companies: search.companies ?? [],
    roles: search.roles ?? [],
    lists: search.lists ?? [],
  };

  return {
    search,
    update,
    choice,
    scope,
    team,
    teams,
    suggest: suggest.data,
    suggestions,
    deckValue,
    lists: lists.data ?? [],
    people,
    rows,
    total: total.data?.count,
    turning,
    shownOffset,
    tableRef,
  };
}
