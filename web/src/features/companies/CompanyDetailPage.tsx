import { useQuery } from "@tanstack/react-query";
import { getRouteApi, useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import { apiQueryUtils } from "../../api";
import { m } from "../../messages";
import { TabBar, useBack } from "../../ui";
import { ProfileActionRow } from "../../kits/profile";
import { CompanyHeader } from "./CompanyHeader";
import { COMPANY_TABS, CompanyTabPanel, companyTabLabel, type CompanyTab } from "./CompanyTabPanel";
import { EnrichCompanyDialog } from "./EnrichCompanyDialog";
import { useEnrichCompany } from "./useEnrichCompany";
import styles from "./CompanyDetailPage.module.css";

const route = getRouteApi("/_app/companies_/$companyId");

/** One company: header card, tabs, and the enrichment dialog. */
export function CompanyDetailPage() {
  const { companyId } = route.useParams();
  const navigate = useNavigate();
  const back = useBack("/companies");
  const [tab, setTab] = useState<CompanyTab>("overview");
  const company = useQuery(apiQueryUtils.companies.get.queryOptions({ input: { id: companyId } }));
  const people = useQuery(apiQueryUtils.companies.people.queryOptions({ input: { companyLocalId: companyId } }));
  const enrich = useEnrichCompany(companyId, company.data?.domain ?? null);
  // A new company (after enrichment moved here) starts at the overview again.
  const [shownId, setShownId] = useState(companyId);
  if (shownId !== companyId) {
    setShownId(companyId);
    setTab("overview");
  }

  if (company.isPending) return <p className={styles.state}>{m.page_loading()}</p>;
  if (!company.data) return <p className={`${styles.state} ${styles.error}`}>{m.company_not_found()}</p>;

  return (
    <div className={styles.page}>
      <ProfileActionRow
        backLabel={m.company_back()}
        onBack={back}
        menu={[
          ...(company.data.can.enrich ? [{ value: "enrich", label: m.company_enrich() }] : []),
          { value: "log", label: m.profile_log_interaction(), soon: true },
          { value: "merge", label: m.bulk_merge(), soon: true },
          { value: "export", label: m.profile_export(), soon: true },
        ]}
        onMenu={(value) => value === "enrich" && enrich.setOpen(true)}
      />
      <CompanyHeader company={company.data} />
      <TabBar
        tabs={COMPANY_TABS.map((key) => ({ key, label: companyTabLabel[key]() }))}
        active={tab}
        onChange={(key) => setTab(key as CompanyTab)}
      />
      <div key={tab} className={styles.tabPanel}>
        <CompanyTabPanel
          tab={tab}
          company={company.data}
          people={people.data}
          peopleLoading={people.isLoading}
          onOpenPerson={(personId) => void navigate({ to: "/personen/$personId", params: { personId } })}
        />
      </div>
      <EnrichCompanyDialog
        open={enrich.open}
        domain={company.data.domain}
        busy={enrich.busy}
        onSubmit={enrich.submit}
        onClose={() => enrich.setOpen(false)}
      />
    </div>
  );
}
