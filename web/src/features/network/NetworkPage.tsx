import { keepPreviousData, useQuery, useQueryClient } from "@tanstack/react-query";
import { getRouteApi, useLocation, useNavigate } from "@tanstack/react-router";
import { useLayoutEffect, useMemo, useRef, useState } from "react";
import { apiQueryUtils } from "../../api";
import { uiStore } from "../../kits/uiStore";
import { counted, formatCount, m } from "../../messages";
import {
  Badge,
  Button,
  Dropdown,
  IconBarChart,
  IconChevronDown,
  IconClock,
  IconList,
  IconPanelRight,
  IconStar,
  IconUserPlus,
  type ViewMode,
  ViewToggle,
} from "../../ui";
import { FilterDeck, SearchStatusBar, type DeckValue } from "../../kits/filters/FilterDeck";
import { useTypeToFocusSearch } from "../../kits/filters/useTypeToFocusSearch";
import { getStoredScope, getStoredTeam, resolveScopeChoice, setStoredTeam } from "../../kits/scope";
import { chipColours, tagTone } from "../../kits/tagColours";
import { useMediaQuery } from "../../kits/useMediaQuery";
import { Pagination } from "../../kits/tables/Pagination";
import { PAGE_SIZE } from "../../kits/tables/pagination";
import { PeopleTable, type PeopleRowAction } from "../../kits/tables/PeopleTable";
import { TableSkeleton } from "../../kits/tables/TableSkeleton";
import { useShownOffset, useTopOnPageTurn } from "../../kits/tables/usePageTurn";
import { NetworkBulkBar } from "./NetworkBulkBar";
import { NetworkFilterCard, QuickActionsCard, SmartListsCard } from "./NetworkRail";
import { filterObject, listInput, toRow, withFilters, withOffset, type NetworkSearch } from "./networkModel";
import { PeopleGrid } from "./PeopleGrid";
import { useNetworkActions } from "./useNetworkActions";
import styles from "./NetworkPage.module.css";

const route = getRouteApi("/_app/netzwerk");
// Below this width the rail lies over the page, so that the table keeps its columns.
const NARROW = "(max-width: 1100px)";

const SORTS = [
  { value: "interaction", label: () => m.network_sort_interaction(), icon: <IconClock size={14} /> },
  { value: "interactions", label: () => m.network_sort_interactions(), icon: <IconBarChart size={14} /> },
  { value: "strength", label: () => m.network_sort_strength(), icon: <IconStar size={14} /> },
  { value: "name", label: () => m.network_sort_name(), icon: <IconList size={14} /> },
] as const;

/** The start screen: the user's people, searched, filtered, sorted, paged and acted on in bulk. */
export function NetworkPage() {
  const search = route.useSearch() as NetworkSearch;
  const raw = useLocation({ select: (l) => l.search }) as Record<string, unknown>;
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const [view, setView] = useState<ViewMode>("table");
  const [selected, setSelected] = useState<ReadonlySet<string>>(() => new Set());
  const railOpen = uiStore((s) => s.rightRailOpen);
  const setRailOpen = uiStore((s) => s.setRightRailOpen);
  const inputRef = useRef<HTMLInputElement>(null);
  useTypeToFocusSearch(inputRef);

  // A window that is or becomes narrow folds the rail away; the user may open it over the page.
  const narrow = useMediaQuery(NARROW);
  useLayoutEffect(() => {
    if (narrow) setRailOpen(false);
  }, [narrow, setRailOpen]);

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

  const actions = useNetworkActions({
    rows,
    selected,
    setSelected,
    teamAccountId: choice.teamAccountId,
    teams,
    lists: lists.data ?? [],
    queryClient,
  });

  const openPerson = (personId: string) => void navigate({ to: "/personen/$personId", params: { personId } });
  const onRowAction = (id: string, action: PeopleRowAction) => {
    if (action === "open") openPerson(id);
    else if (action === "delete") void actions.deleteFlow([id]);
    else if (action === "make_company") void actions.makeCompanyFlow(id);
  };

  const sortValue = search.sort ?? "interaction";
  const sortLabel = SORTS.find((s) => s.value === sortValue)?.label() ?? sortValue;
  const pager = (
    <Pagination
      total={total.data?.count}
      offset={shownOffset}
      limit={PAGE_SIZE}
      currentCount={rows.length}
      busy={turning}
      onOffsetChange={(offset) => update(withOffset(search, offset), true)}
      unitLabel={m.network_unit_people()}
      countLabel={(n) => m.people_count(counted(n))}
    />
  );

  return (
    <div className={`${styles.page} ${railOpen ? "" : styles.railClosed}`}>
      <div className={styles.main}>
        <FilterDeck
          placeholder={m.page_network_search_placeholder()}
          suggestions={suggestions}
          roleOptions={(suggest.data?.roles ?? []).map((r) => ({ label: r.name, hint: formatCount(r.count) }))}
          value={deckValue}
          onChange={(value) => update(withFilters(search, value))}
          onSearch={(text) => update(withFilters(search, { search: text.trim() || undefined }))}
          inputRef={inputRef}
          searchSlot={
            <Button
              variant="secondary"
              size="lg"
              aria-expanded={railOpen}
              aria-controls="netzwerk-rail"
              aria-label={railOpen ? m.network_rail_hide() : m.network_rail_show()}
              title={railOpen ? m.network_rail_hide() : m.network_rail_show()}
              onClick={() => setRailOpen(!railOpen)}
              icon={<IconPanelRight size={16} />}
            />
          }
          rightSlot={
            <>
              <Dropdown
                align="end"
                label={m.network_sort_label()}
                value={sortValue}
                options={SORTS.map((s) => ({ value: s.value, label: s.label(), icon: s.icon }))}
                onChange={(value) => update(withFilters(search, { sort: value as NetworkSearch["sort"] }))}
                trigger={
                  <Button variant="secondary" size="sm" aria-label={`${m.network_sort_label()}: ${sortLabel}`}>
                    <IconClock size={14} />
                    {sortLabel}
                    <IconChevronDown size={14} />
                  </Button>
                }
              />
              <ViewToggle value={view} onChange={setView} />
            </>
          }
        />
        <SearchStatusBar
          query={search.search ?? ""}
          count={total.data?.count}
          onReset={() => update(withFilters(search, { search: undefined }))}
        />
        {people.isError && <p className={styles.error}>{m.network_load_error()}</p>}
        {scope === "team" && team && (
          <div className={styles.teamLine}>
            <span className={styles.muted}>{m.network_team_view()}</span>
            {teams.length > 1 ? (
              <Dropdown
                options={teams.map((t) => ({ value: t.accountId, label: t.name }))}
                value={team.accountId}
                onChange={(accountId) => {
                  setStoredTeam(accountId);
                  update(withFilters(search, { teamAccountId: accountId }));
                }}
                trigger={
                  <Button variant="secondary" size="sm">
                    {team.name}
                    <IconChevronDown size={14} />
                  </Button>
                }
              />
            ) : (
              <Badge tone="teal">{team.name}</Badge>
            )}
          </div>
        )}
        {choice.requested === "team" && choice.noTeam && (
          <div className={styles.noTeam}>
            <p className={styles.muted}>{m.network_no_team()}</p>
            <Button variant="secondary" size="sm" onClick={() => void navigate({ to: "/team-start" })}>
              {m.teamstart_cta()}
            </Button>
          </div>
        )}
        {people.data === undefined && !people.isError ? (
          <TableSkeleton
            withCheckbox
            columns={[
              m.table_col_name(),
              m.table_col_location(),
              m.table_col_relationship(),
              m.table_col_tags(),
              m.table_col_last_interaction(),
            ]}
          />
        ) : view === "grid" ? (
          <>
            <PeopleGrid rows={rows} onOpen={openPerson} />
            <div className={styles.gridPager}>{pager}</div>
          </>
        ) : (
          <PeopleTable
            ref={tableRef}
            busy={turning}
            people={rows}
            totalCount={total.data?.count}
            selected={selected}
            onSelectedChange={setSelected}
            onRowAction={onRowAction}
            onOpenPerson={openPerson}
            showSources={scope === "team"}
            emptyText={people.isError ? undefined : m.network_table_empty()}
            footer={pager}
          />
        )}
      </div>
      {railOpen && (
        <button
          type="button"
          className={styles.backdrop}
          aria-label={m.network_rail_hide()}
          onClick={() => setRailOpen(false)}
        />
      )}
      <aside id="netzwerk-rail" className={styles.rail} inert={!railOpen} aria-hidden={!railOpen}>
        <div className={styles.railInner}>
          <Button icon={<IconUserPlus size={16} />} fullWidth onClick={() => void navigate({ to: "/personen/new" })}>
            {m.network_add_contact()}
          </Button>
          <NetworkFilterCard search={search} suggestions={suggest.data} onChange={(next) => update(next)} />
          <SmartListsCard
            lists={lists.data ?? []}
            onOpen={(listId) => void navigate({ to: "/listen/$listId", params: { listId } })}
            onViewAll={() => void navigate({ to: "/listen" })}
          />
          <QuickActionsCard onAdd={() => void navigate({ to: "/personen/new" })} />
        </div>
      </aside>
      <NetworkBulkBar
        actions={actions}
        rows={rows}
        selected={selected}
        scope={scope}
        hasTeam={choice.teamAccountId !== null}
        tags={(suggest.data?.tags ?? []).map((t) => t.name)}
        lists={lists.data ?? []}
        teams={teams}
      />
    </div>
  );
}
