import { useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useLayoutEffect, useRef, useState } from "react";
import { uiStore } from "../../kits/uiStore";
import { counted, m } from "../../messages";
import { Button, IconUserPlus, type ViewMode } from "../../ui";
import { SearchStatusBar } from "../../kits/filters/FilterDeck";
import { useTypeToFocusSearch } from "../../kits/filters/useTypeToFocusSearch";
import { setStoredTeam } from "../../kits/scope";
import { TeamNotice } from "../../kits/TeamNotice";
import { useMediaQuery } from "../../kits/useMediaQuery";
import { Pagination } from "../../kits/tables/Pagination";
import { PAGE_SIZE } from "../../kits/tables/pagination";
import { PeopleTable, type PeopleRowAction } from "../../kits/tables/PeopleTable";
import { TableSkeleton } from "../../kits/tables/TableSkeleton";
import { NetworkBulkBar } from "./NetworkBulkBar";
import { NetworkFilterCard, QuickActionsCard, SmartListsCard } from "./NetworkRail";
import { NetworkToolbar } from "./NetworkToolbar";
import { withFilters, withOffset } from "./networkModel";
import { PeopleGrid } from "./PeopleGrid";
import { useNetworkActions } from "./useNetworkActions";
import { useNetworkPeople } from "./useNetworkPeople";
import styles from "./NetworkPage.module.css";

// Below this width the rail lies over the page, so that the table keeps its columns.
const NARROW = "(max-width: 1100px)";

/** The start screen: the user's people, searched, filtered, sorted, paged and acted on in bulk. */
export function NetworkPage() {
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

  const page = useNetworkPeople();
  const { search, update, choice, scope, team, teams, suggest, suggestions, deckValue, lists } = page;
  const { people, rows, total, turning, shownOffset, tableRef } = page;
  const actions = useNetworkActions({
    rows,
    selected,
    setSelected,
    teamAccountId: choice.teamAccountId,
    teams,
    lists,
    queryClient,
  });

  const openPerson = (personId: string) => void navigate({ to: "/personen/$personId", params: { personId } });
  const onRowAction = (id: string, action: PeopleRowAction) => {
    if (action === "open") openPerson(id);
    else if (action === "delete") void actions.deleteFlow([id]);
    else if (action === "make_company") void actions.makeCompanyFlow(id);
  };

  const pager = (
    <Pagination
      total={total}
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
        <NetworkToolbar
          search={search}
          update={update}
          suggest={suggest}
          suggestions={suggestions}
          deckValue={deckValue}
          inputRef={inputRef}
          railOpen={railOpen}
          onToggleRail={() => setRailOpen(!railOpen)}
          view={view}
          onViewChange={setView}
        />
        <SearchStatusBar
          query={search.search ?? ""}
          count={total}
          onReset={() => update(withFilters(search, { search: undefined }))}
        />
        {people.isError && <p className={styles.error}>{m.network_load_error()}</p>}
        <TeamNotice
          frame="box"
          team={scope === "team" ? team : undefined}
          teams={teams}
          onChoose={(accountId) => {
            setStoredTeam(accountId);
            update(withFilters(search, { teamAccountId: accountId }));
          }}
          noTeam={choice.requested === "team" && choice.noTeam}
          onStartTeam={() => void navigate({ to: "/team-start" })}
        />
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
            totalCount={total}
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
          <NetworkFilterCard search={search} suggestions={suggest} onChange={(next) => update(next)} />
          <SmartListsCard
            lists={lists}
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
        tags={(suggest?.tags ?? []).map((t) => t.name)}
        lists={lists}
        teams={teams}
      />
    </div>
  );
}
