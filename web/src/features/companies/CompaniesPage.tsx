import { useQuery, useQueryClient } from "@tanstack/react-query";
import { getRouteApi, useNavigate } from "@tanstack/react-router";
import { memo, useCallback, useMemo, useRef, useState } from "react";
import { apiQueryUtils } from "../../api";
import { toast } from "../../kits/feedback/toast";
import { counted, m } from "../../messages";
import { Button, IconPlus, IconRefresh, type ViewMode } from "../../ui";
import { EntitySearch } from "../../kits/filters/EntitySearch";
import { SearchStatusBar } from "../../kits/filters/FilterDeck";
import { useTypeToFocusSearch } from "../../kits/filters/useTypeToFocusSearch";
import { setStoredTeam } from "../../kits/scope";
import { CompanyTable, type CompanyRowAction } from "../../kits/tables/CompanyTable";
import { Pagination } from "../../kits/tables/Pagination";
import { PAGE_SIZE } from "../../kits/tables/pagination";
import {
  addToListChoices,
  withOffset,
  withSearch,
  withSort,
  withTeam,
  type CompaniesSearch,
  type CompaniesSort,
} from "./companiesModel";
import { CompanyBulkBar } from "./CompanyBulkBar";
import { CompanyPanel } from "./CompanyPanel";
import { CompanyPeopleList } from "./CompanyPeopleList";
import { CompanyToolbar } from "./CompanyToolbar";
import { TeamNotice } from "../../kits/TeamNotice";
import { useCompanyActions } from "./useCompanyActions";
import { useCompanyList } from "./useCompanyList";
import styles from "./CompaniesPage.module.css";

const route = getRouteApi("/_app/companies");
const NO_SUGGESTIONS = { lists: [], companies: [], tags: [] };

// The screen's frame: its props stay the same while a page of companies comes in, so only the
// rows are drawn for it.
const SearchField = memo(EntitySearch);
const Toolbar = memo(CompanyToolbar);

/** The title, "refresh" and "add company". */
const CompaniesHead = memo(function CompaniesHead({
  extracting,
  onExtract,
}: {
  extracting: boolean;
  onExtract: () => void;
}) {
  return (
    <header className={styles.head}>
      <div className={styles.headText}>
        <h1 className={styles.title}>{m.companies_title()}</h1>
        <p className={styles.muted}>{m.companies_subtitle()}</p>
      </div>
      <div className={styles.headActions}>
        <Button
          variant="secondary"
          size="sm"
          icon={<IconRefresh size={14} />}
          loading={extracting}
          disabled={extracting}
          onClick={() => onExtract()}
        >
          {m.companies_refresh()}
        </Button>
        <Button
          size="sm"
          icon={<IconPlus size={14} />}
          onClick={() => toast(m.toast_soon({ feature: m.companies_add() }))}
        >
          {m.companies_add()}
        </Button>
      </div>
    </header>
  );
});

/** The account's companies: searched, sorted, paged, opened in a side panel and acted on in bulk. */
export function CompaniesPage() {
  const search = route.useSearch() as CompaniesSearch;
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const [view, setView] = useState<ViewMode>("table");
  const [selected, setSelected] = useState<ReadonlySet<string>>(() => new Set());
  const [expandedId, setExpandedId] = useState<string | null>(null);
  const [panelId, setPanelId] = useState<string | null>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  useTypeToFocusSearch(inputRef);

  const data = useCompanyList(search);
  const rows = useMemo(() => data.list.data ?? [], [data.list.data]);
  const panelCompany = rows.find((r) => r.id === panelId);
  const peopleFor = panelCompany?.id ?? expandedId;
  const people = useQuery({
    ...apiQueryUtils.companies.people.queryOptions({ input: { companyLocalId: peopleFor ?? "" } }),
    enabled: peopleFor !== null,
  });
  const lists = useQuery(apiQueryUtils.lists.list.queryOptions({ input: { filter: "all" } }));
  const listChoices = addToListChoices(lists.data ?? []);

  const actions = useCompanyActions({
    rows,
    selected,
    setSelected,
    closePanel: () => setPanelId(null),
    teamAccountId: data.teamAccountId,
    teams: data.teams,
    lists: lists.data ?? [],
    queryClient,
  });

  const update = useCallback(
    (next: CompaniesSearch, push = false) => void navigate({ to: "/companies", search: next as never, replace: !push }),
    [navigate],
  );
  const onSearch = useCallback((text: string) => update(withSearch(search, text)), [update, search]);
  const onSort = useCallback((sort: CompaniesSort) => update(withSort(search, sort)), [update, search]);
  const onView = useCallback((next: ViewMode) => {
    setView(next);
    if (next === "grid") toast(m.companies_grid_soon());
  }, []);
  const openCompany = (companyId: string) => void navigate({ to: "/companies/$companyId", params: { companyId } });
  const openPerson = (personId: string) => void navigate({ to: "/personen/$personId", params: { personId } });
  const onRowAction = (id: string, action: CompanyRowAction) => {
    if (action === "open") openCompany(id);
    else if (action === "list") setPanelId(id);
    else void actions.deleteFlow([id]);
  };
  const peopleList = <CompanyPeopleList people={people.data} loading={people.isLoading} onOpenPerson={openPerson} />;

  return (
    <div className={`${styles.page} ${panelCompany ? styles.withPanel : ""}`}>
      <div className={styles.main}>
        <CompaniesHead extracting={actions.extract.isPending} onExtract={actions.extract.mutate} />
        <SearchField
          placeholder={m.page_companies_search_placeholder()}
          suggestions={NO_SUGGESTIONS}
          onSearch={onSearch}
          showChips={false}
          inputRef={inputRef}
        />
        <SearchStatusBar
          query={search.search ?? ""}
          count={data.total.data?.count}
          onReset={() => update(withSearch(search, ""))}
        />
        <Toolbar sort={search.sort ?? "interaction"} onSort={onSort} view={view} onView={onView} />
        {data.list.isError && <p className={styles.error}>{m.companies_load_error()}</p>}
        {data.requestedScope === "team" && (
          <TeamNotice
            noTeam={data.noTeam}
            teams={data.teams}
            team={data.team}
            onChoose={(accountId) => {
              setStoredTeam(accountId);
              update(withTeam(search, accountId));
            }}
            onStartTeam={() => void navigate({ to: "/team-start" })}
          />
        )}
        <CompanyTable
          companies={rows}
          totalCount={data.total.data?.count}
          selected={selected}
          onSelectedChange={setSelected}
          onOpenCompany={setPanelId}
          onRowAction={onRowAction}
          expandedId={expandedId}
          onToggle={(id) => setExpandedId((current) => (current === id ? null : id))}
          expandedContent={peopleList}
          footer={
            <Pagination
              total={data.total.data?.count}
              offset={search.offset ?? 0}
              limit={PAGE_SIZE}
              currentCount={rows.length}
              busy={data.list.isFetching}
              onOffsetChange={(offset) => update(withOffset(search, offset), true)}
              unitLabel={m.toast_company_companies()}
              countLabel={(n) => m.company_count_header(counted(n))}
            />
          }
        />
      </div>
      {panelCompany && (
        <CompanyPanel
          company={panelCompany}
          people={people.data}
          peopleLoading={people.isLoading}
          listChoices={listChoices}
          addBusy={actions.addToList.isPending}
          onAddToList={(choice) => actions.addToList.mutate({ choice, ids: [panelCompany.id] })}
          onOpenProfile={() => openCompany(panelCompany.id)}
          onOpenPerson={openPerson}
          onClose={() => setPanelId(null)}
        />
      )}
      <CompanyBulkBar
        actions={actions}
        rows={rows}
        selected={selected}
        teamView={data.teamView}
        teams={data.teams}
        listChoices={listChoices}
      />
    </div>
  );
}
