import { useQuery } from "@tanstack/react-query";
import { getRouteApi, useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import { apiQueryUtils } from "../../api";
import { toast } from "../../app/toast";
import { m } from "../../messages";
import { Button, Dropdown, IconCalendar, IconChevronDown, IconDocument, TabBar, useBack } from "../../ui";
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
  const soon = (key: string) => toast(m.profile_action_soon({ key }));

  return (
    <div className={styles.page}>
      <div className={styles.actions}>
        <button type="button" className={styles.back} onClick={back}>
          {m.company_back()}
        </button>
        <span className={styles.gap} />
        <Button variant="secondary" size="sm" icon={<IconDocument size={14} />} onClick={() => soon("note")}>
          {m.profile_note()}
        </Button>
        <Button variant="secondary" size="sm" icon={<IconCalendar size={14} />} onClick={() => soon("task")}>
          {m.profile_task()}
        </Button>
        <Dropdown
          align="end"
          options={[
            { value: "enrich", label: m.company_enrich() },
            { value: "log", label: m.profile_log_interaction(), soon: true },
            { value: "merge", label: m.bulk_merge(), soon: true },
            { value: "export", label: m.profile_export(), soon: true },
          ]}
          onChange={(value) => value === "enrich" && enrich.setOpen(true)}
          trigger={
            <Button size="sm">
              {m.profile_more()}
              <IconChevronDown size={14} />
            </Button>
          }
        />
      </div>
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
