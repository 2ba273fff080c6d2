import type { CompanyListEntry, CompanyPerson } from "@pylo/contract";
import { formatCount, m } from "../../messages";
import { Button, CompanyLogo, Divider, Dropdown, IconBuilding, IconClose, IconExternalLink, IconPlus } from "../../ui";
import { websiteHref } from "./companiesModel";
import { CompanyPeopleList } from "./CompanyPeopleList";
import styles from "./CompaniesPage.module.css";

interface Props {
  company: CompanyListEntry;
  people: readonly CompanyPerson[] | undefined;
  peopleLoading: boolean;
  listChoices: { value: string; label: string }[];
  addBusy: boolean;
  onAddToList: (choice: string) => void;
  onOpenProfile: () => void;
  onOpenPerson: (personId: string) => void;
  onClose: () => void;
}

/** The side panel of one company of the list: facts, actions and key people. */
export function CompanyPanel({
  company,
  people,
  peopleLoading,
  listChoices,
  addBusy,
  onAddToList,
  onOpenProfile,
  onOpenPerson,
  onClose,
}: Props) {
  return (
    <aside className={styles.panel} aria-label={company.name}>
      <div className={styles.panelHead}>
        <CompanyLogo name={company.name} logoUrl={company.logoUrl} size={48} />
        <div className={styles.panelTitle}>
          <h2 className={styles.panelName}>{company.name}</h2>
          {company.description && <p className={styles.muted}>{company.description}</p>}
        </div>
        <button type="button" className={styles.iconButton} aria-label={m.companies_panel_close()} onClick={onClose}>
          <IconClose size={16} />
        </button>
      </div>
      <div className={styles.metaLine}>
        {company.hqCity && (
          <span className={styles.metaItem}>
            <IconBuilding size={14} />
            {company.hqCity}
          </span>
        )}
        {company.website && (
          <a className={styles.metaItem} href={websiteHref(company.website)} target="_blank" rel="noopener noreferrer">
            {company.website.replace(/^https?:\/\//i, "")}
            <IconExternalLink size={12} />
          </a>
        )}
      </div>
      <div className={styles.panelActions}>
        <Dropdown
          label={m.toast_add_to_list()}
          options={listChoices}
          onChange={onAddToList}
          trigger={
            <Button size="sm" loading={addBusy} disabled={addBusy} icon={<IconPlus size={14} />}>
              {m.toast_add_to_list()}
            </Button>
          }
        />
        <Button variant="secondary" size="sm" onClick={onOpenProfile}>
          {m.companies_open_profile()}
        </Button>
      </div>
      <div className={styles.statTile}>
        <span className={styles.statValue}>{formatCount(company.personCount)}</span>
        <span className={styles.muted}>{m.company_col_people()}</span>
      </div>
      <Divider />
      <h3 className={styles.sectionTitle}>{m.company_key_people()}</h3>
      <CompanyPeopleList people={people} loading={peopleLoading} onOpenPerson={onOpenPerson} />
    </aside>
  );
}
