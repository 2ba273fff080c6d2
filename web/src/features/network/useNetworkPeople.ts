import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { getRouteApi, useNavigate } from "@tanstack/react-router";
import { useMemo, useRef } from "react";
import { apiQueryUtils } from "../../api";
import type { DeckValue } from "../../kits/filters/FilterDeck";
import { chipColours, tagTone } from "../../kits/tagColours";
import { useScopeChoice } from "../../kits/useScopeChoice";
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
  const navigate = useNavigate();

  const choice = useScopeChoice();
  const { scope, team, teams, settled } = choice;
  const filter = filterObject(search, scope, choice.teamAccountId);
  const input = listInput(search, filter);

  const suggest = useQuery(apiQueryUtils.search.suggest.queryOptions({ input: {} }));
  const lists = useQuery(apiQueryUtils.lists.list.queryOptions({ input: { filter: "all" } }));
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
