import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { getRouteApi, useNavigate } from "@tanstack/react-router";
import { useRef, useState } from "react";
import { apiQueryUtils } from "../../api";
import { counted, m } from "../../messages";
import { Button } from "../../ui";
import { TeamNotice } from "../../kits/TeamNotice";
import { EntitySearch } from "../../kits/filters/EntitySearch";
import { SearchStatusBar } from "../../kits/filters/FilterDeck";
import { useTypeToFocusSearch } from "../../kits/filters/useTypeToFocusSearch";
import { setStoredTeam } from "../../kits/scope";
import { useScopeChoice } from "../../kits/useScopeChoice";
import { Pagination } from "../../kits/tables/Pagination";
import { PAGE_SIZE } from "../../kits/tables/pagination";
import { LegalCompanyTable } from "./LegalCompanyTable";
import styles from "./LegalCompanies.module.css";

const route = getRouteApi("/_app/legal-companies");
const NO_SUGGESTIONS = { lists: [], companies: [], tags: [] };
type Status = "all" | "provisional" | "verified";
type Search = {
  search?: string;
  recordStatus?: Status;
  scope?: "mein" | "team";
  teamAccountId?: string;
  offset?: number;
};

const STATUSES: { value: Status; label: () => string }[] = [
  { value: "all", label: () => m.legal_status_all() },
  { value: "verified", label: () => m.legal_company_badge_verified() },
  { value: "provisional", label: () => m.legal_company_badge_provisional() },
];

/** The register-level organisations behind the brands, by record status. */
export function LegalCompaniesPage() {
  const search = route.useSearch() as Search;
  const navigate = useNavigate();
  const [selected, setSelected] = useState<ReadonlySet<string>>(() => new Set());
  const inputRef = useRef<HTMLInputElement>(null);
  useTypeToFocusSearch(inputRef);

  const choice = useScopeChoice();
  const status = search.recordStatus ?? "all";
  const filter = { ...(search.search ? { search: search.search } : {}), recordStatus: status, ...choice.input };
  const input = { ...filter, limit: PAGE_SIZE, offset: search.offset ?? 0 };
  const list = useQuery({
    ...apiQueryUtils.legalOrganisations.list.queryOptions({ input }),
    placeholderData: keepPreviousData,
    enabled: choice.settled,
  });
  const total = useQuery({
    ...apiQueryUtils.legalOrganisations.total.queryOptions({ input: filter }),
    placeholderData: keepPreviousData,
    enabled: choice.settled,
  });
  const rows = list.data ?? [];
  // Unknown until counted: a count of the loaded page would say "0" while loading.
  const count = total.data?.count;

  const update = (next: Search, push = false) =>
    void navigate({ to: "/legal-companies", search: next as never, replace: !push });
  const firstPage = (patch: Search): Search => {
    const next = { ...search, ...patch };
    delete next.offset;
    for (const key of Object.keys(next) as (keyof Search)[]) if (next[key] === undefined) delete next[key];
    return next;
  };

  return (
    <div className={styles.page}>
      <header>
        <h1 className={styles.title}>{m.nav_all_legal_companies()}</h1>
        <p className={styles.muted}>{m.legal_subtitle()}</p>
      </header>
      <EntitySearch
        placeholder={m.legal_search_placeholder()}
        suggestions={NO_SUGGESTIONS}
        onSearch={(text) => update(firstPage({ search: text.trim() || undefined }))}
        showChips={false}
        inputRef={inputRef}
      />
      <SearchStatusBar
        query={search.search ?? ""}
        count={total.data?.count}
        onReset={() => update(firstPage({ search: undefined }))}
      />
      <div className={styles.statusRow}>
        <span className={styles.muted}>{m.legal_status_label()}</span>
        {STATUSES.map((s) => (
          <Button
            key={s.value}
            size="sm"
            variant={s.value === status ? "primary" : "secondary"}
            aria-pressed={s.value === status}
            onClick={() => update(firstPage({ recordStatus: s.value === "all" ? undefined : s.value }))}
          >
            {s.label()}
          </Button>
        ))}
      </div>
      {choice.requested === "team" && (
        <TeamNotice
          noTeam={choice.noTeam}
          teams={choice.teams}
          team={choice.team}
          single="text"
          onChoose={(accountId) => {
            setStoredTeam(accountId);
            update(firstPage({ teamAccountId: accountId }), true);
          }}
          onStartTeam={() => void navigate({ to: "/team-start" })}
        />
      )}
      {list.isError ? (
        <p className={styles.error}>{m.legal_load_error()}</p>
      ) : (
        <LegalCompanyTable
          rows={rows}
          totalCount={count}
          selected={selected}
          onSelectedChange={setSelected}
          onOpen={(legalOrgId) => void navigate({ to: "/legal-companies/$legalOrgId", params: { legalOrgId } })}
          footer={
            <Pagination
              total={count}
              offset={search.offset ?? 0}
              limit={PAGE_SIZE}
              currentCount={rows.length}
              busy={list.isFetching}
              onOffsetChange={(offset) => update({ ...search, offset: offset || undefined }, true)}
              unitLabel={m.nav_all_legal_companies()}
              countLabel={(n) => m.legal_count(counted(n))}
            />
          }
        />
      )}
    </div>
  );
}
