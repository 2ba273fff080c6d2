import type { LegalOrganisationProfile } from "@pylo/contract";
import { useQuery } from "@tanstack/react-query";
import { getRouteApi, useNavigate } from "@tanstack/react-router";
import { useState, type CSSProperties } from "react";
import { apiQueryUtils } from "../../api";
import { m } from "../../messages";
import { Badge, Button, Card, FactGrid, FundingHistory, IconBuilding, TabBar, useBack } from "../../ui";
import { EmptyState } from "../../kits/profile";
import { BrandList } from "./BrandList";
import { EnrichLegalDialog } from "./EnrichLegalDialog";
import {
  distinctLegalName,
  fundingRows,
  legalFacts,
  lifecycleLabel,
  lifecycleTone,
  schemeLabel,
  totalRaised,
} from "./legalModel";
import { MergeLegalDialog } from "./MergeLegalDialog";
import { useLegalActions } from "./useLegalActions";
import styles from "./LegalCompanies.module.css";

const route = getRouteApi("/_app/legal-companies_/$legalOrgId");
const FACTS_ENTRANCE = { firstMs: 20, lastMs: 280 };

/** A section rises in 40 ms after the one before it. */
const section = (position: number) => ({
  className: styles.section,
  style: { "--section-delay": `${position * 40}ms` } as CSSProperties,
});
const TABS = ["overview", "brands", "funding"] as const;
type LegalTab = (typeof TABS)[number];
const TAB_LABELS: Record<LegalTab, () => string> = {
  overview: () => m.profile_tab_overview(),
  brands: () => m.legal_col_brands(),
  funding: () => m.funding_tab(),
};

function Identifiers({ org }: { org: LegalOrganisationProfile }) {
  if (org.identifiers.length === 0) return <p className={styles.muted}>{m.legal_no_identifiers()}</p>;
  return (
    <div className={styles.chips}>
      {org.identifiers.map((i) => {
        const label = schemeLabel(i.scheme);
        return (
          <span
            key={`${i.scheme}:${i.valueCanonical}`}
            className={styles.identifier}
            title={i.source ? `${label} · ${i.source}` : label}
          >
            <span className={styles.scheme}>{label}</span>
            <span className={styles.identifierValue}>{i.valueRaw?.trim() || i.valueCanonical}</span>
          </span>
        );
      })}
    </div>
  );
}

/** One legal organisation: register facts, identifiers, brands and funding, with enrich and merge. */
export function LegalCompanyDetailPage() {
  const { legalOrgId } = route.useParams();
  const navigate = useNavigate();
  const back = useBack("/legal-companies");
  const [tab, setTab] = useState<LegalTab>("overview");
  const org = useQuery(apiQueryUtils.legalOrganisations.get.queryOptions({ input: { id: legalOrgId } }));
  const actions = useLegalActions(legalOrgId, org.data?.enrichDomain ?? null);
  const [shownId, setShownId] = useState(legalOrgId);
  if (shownId !== legalOrgId) {
    setShownId(legalOrgId);
    setTab("overview");
  }

  if (org.isPending) return <p className={styles.state}>{m.page_loading()}</p>;
  if (!org.data) return <p className={`${styles.state} ${styles.error}`}>{m.legal_not_found()}</p>;
  const data = org.data;
  const legalName = distinctLegalName(data);
  const openBrand = (companyId: string) => void navigate({ to: "/companies/$companyId", params: { companyId } });
  const brands = <BrandList brands={data.brands} onOpenBrand={openBrand} />;
  const funding = (
    <FundingHistory totalRaised={totalRaised(data.fundingRounds)} rounds={fundingRows(data.fundingRounds)} />
  );

  return (
    <div className={styles.page}>
      <div className={styles.actions}>
        <button type="button" className={styles.back} onClick={back}>
          {m.legal_back()}
        </button>
        <span className={styles.gap} />
        {data.can.merge && (
          <Button variant="ghost" size="sm" onClick={() => actions.setMergeOpen(true)}>
            {m.bulk_merge()}
          </Button>
        )}
        {data.can.enrich && (
          <Button variant="secondary" size="sm" onClick={() => actions.setEnrichOpen(true)}>
            {m.legal_enrich_action()}
          </Button>
        )}
      </div>
      <section className={styles.headerCard}>
        <h1 className={styles.title}>{data.name}</h1>
        <div className={styles.badges}>
          {data.recordStatus === "verified" ? (
            <Badge tone="green">{m.legal_company_badge_verified()}</Badge>
          ) : (
            <Badge tone="orange">{m.legal_company_badge_provisional()}</Badge>
          )}
          {data.status && <Badge tone={lifecycleTone(data.status)}>{lifecycleLabel(data.status)}</Badge>}
        </div>
        {legalName && (
          <p className={styles.legalName}>
            {m.legal_fact_legal_name()}: <strong>{legalName}</strong>
          </p>
        )}
        <p className={styles.muted}>
          {data.recordStatus === "provisional" ? m.legal_desc_provisional() : m.legal_desc_verified()}
        </p>
      </section>
      <TabBar
        tabs={TABS.map((key) => ({ key, label: TAB_LABELS[key]() }))}
        active={tab}
        onChange={(key) => setTab(key as LegalTab)}
      />
      <div key={tab}>
        {tab === "overview" && (
          <div className={styles.overview}>
            <div className={styles.column}>
              <Card title={m.profile_tab_about()} {...section(0)}>
                <FactGrid
                  facts={legalFacts(data).map((f) => ({ ...f, icon: <IconBuilding size={14} /> }))}
                  entrance={FACTS_ENTRANCE}
                />
              </Card>
              <Card title={m.legal_identifiers()} {...section(1)}>
                <Identifiers org={data} />
              </Card>
              {data.notes?.trim() && (
                <Card title={m.profile_tab_notes()} {...section(2)}>
                  <p className={styles.notes}>{data.notes}</p>
                </Card>
              )}
              {data.fundingRounds.length > 0 && (
                <Card title={m.funding_history_title()} {...section(3)}>
                  {funding}
                </Card>
              )}
            </div>
            <div className={styles.column}>
              <Card title={m.legal_col_brands()} {...section(4)}>
                {brands}
              </Card>
            </div>
          </div>
        )}
        {tab === "brands" && (
          <Card title={m.legal_col_brands()} {...section(0)}>
            {brands}
          </Card>
        )}
        {tab === "funding" && (
          <Card title={m.funding_history_title()} {...section(0)}>
            {data.fundingRounds.length > 0 ? (
              funding
            ) : (
              <EmptyState title={m.funding_empty()} hint={m.legal_funding_hint()} />
            )}
          </Card>
        )}
      </div>
      <EnrichLegalDialog
        open={actions.enrichOpen}
        domain={data.enrichDomain}
        busy={actions.enrichBusy}
        onSubmit={actions.submitEnrich}
        onClose={() => actions.setEnrichOpen(false)}
      />
      <MergeLegalDialog
        open={actions.mergeOpen}
        currentId={legalOrgId}
        currentName={data.name}
        busy={actions.mergeBusy}
        onClose={() => actions.setMergeOpen(false)}
        onMerge={(keep, drop) => void actions.mergeFlow(keep, drop)}
      />
    </div>
  );
}
