import type { CompanyPerson, CompanyProfile } from "@pylo/contract";
import { formatCount, m } from "../../messages";
import { Card, FactGrid, IconBuilding, IconCalendar, IconUsers, InteractionList } from "../../ui";
import { ConnectionsList, EmailList, EmptyState } from "../../kits/profile";
import { KeyPeopleList } from "./KeyPeopleList";
import { sampleConnections, sampleNews } from "./sampleContent";
import styles from "./CompanyDetailPage.module.css";

export const COMPANY_TABS = ["overview", "people", "funding", "news", "interactions", "notes", "files"] as const;
export type CompanyTab = (typeof COMPANY_TABS)[number];

export const companyTabLabel: Record<CompanyTab, () => string> = {
  overview: () => m.profile_tab_overview(),
  people: () => m.company_col_people(),
  funding: () => m.funding_tab(),
  news: () => m.company_news_signals(),
  interactions: () => m.profile_tab_interactions(),
  notes: () => m.profile_tab_notes(),
  files: () => m.profile_tab_files(),
};

interface Props {
  tab: CompanyTab;
  company: CompanyProfile;
  people: readonly CompanyPerson[] | undefined;
  peopleLoading: boolean;
  onOpenPerson: (personId: string) => void;
}

const noInteractions = () => <EmptyState title={m.profile_no_interactions()} hint={m.profile_no_interactions_hint()} />;

/** The content of one tab of the company profile. */
export function CompanyTabPanel({ tab, company, people, peopleLoading, onOpenPerson }: Props) {
  const keyPeople = (
    <Card title={m.company_key_people()}>
      <KeyPeopleList people={people} loading={peopleLoading} onOpenPerson={onOpenPerson} />
    </Card>
  );
  const news = (
    <Card title={m.company_news_signals()}>
      <InteractionList items={sampleNews()} />
    </Card>
  );
  switch (tab) {
    case "overview": {
      const hq = [company.hqCity, company.hqCountry].filter(Boolean).join(", ");
      const facts = [
        ...(company.foundedYear
          ? [
              {
                key: "founded",
                icon: <IconCalendar size={14} />,
                label: m.company_fact_founded(),
                value: company.foundedYear,
              },
            ]
          : []),
        ...(hq ? [{ key: "hq", icon: <IconBuilding size={14} />, label: m.company_fact_hq(), value: hq }] : []),
        {
          key: "people",
          icon: <IconUsers size={14} />,
          label: m.company_fact_people(),
          value: formatCount(company.personCount),
        },
      ];
      return (
        <div className={styles.overview}>
          <div className={styles.column}>
            <Card title={m.profile_tab_about()}>
              {company.description && <p className={styles.about}>{company.description}</p>}
              <FactGrid facts={facts} />
            </Card>
            {news}
          </div>
          <div className={styles.column}>
            {company.emails.length > 0 && (
              <Card title={m.company_emails()}>
                <EmailList emails={company.emails} />
              </Card>
            )}
            {keyPeople}
            <Card title={m.company_startup_connections()}>
              <ConnectionsList connections={sampleConnections()} />
            </Card>
            <Card title={m.profile_recent_interactions()}>{noInteractions()}</Card>
          </div>
        </div>
      );
    }
    case "people":
      return keyPeople;
    case "funding":
      return (
        <Card title={m.funding_history_title()}>
          <EmptyState title={m.funding_empty()} hint={m.company_funding_hint()} />
        </Card>
      );
    case "news":
      return news;
    case "interactions":
      return <Card title={m.profile_tab_interactions()}>{noInteractions()}</Card>;
    case "notes":
      return (
        <Card title={m.profile_tab_notes()}>
          <EmptyState title={m.profile_no_notes()} hint={m.company_notes_hint()} />
        </Card>
      );
    case "files":
      return (
        <Card title={m.profile_tab_files()}>
          <EmptyState title={m.profile_no_files()} hint={m.company_files_hint()} />
        </Card>
      );
  }
}
