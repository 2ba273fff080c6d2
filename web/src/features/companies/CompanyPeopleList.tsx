import type { CompanyPerson } from "@pylo/contract";
import { m } from "../../messages";
import { PlainAvatar } from "../../ui";
import styles from "./CompaniesPage.module.css";

interface Props {
  people: readonly Pick<CompanyPerson, "personId" | "displayName" | "role">[] | undefined;
  loading: boolean;
  onOpenPerson: (personId: string) => void;
}

/** A company's people as buttons that open their profiles. */
export function CompanyPeopleList({ people, loading, onOpenPerson }: Props) {
  if (loading) return <p className={styles.muted}>{m.page_loading()}</p>;
  if (!people?.length) return <p className={styles.muted}>{m.company_no_people()}</p>;
  return (
    <div className={styles.peopleList}>
      {people.map((p) => (
        <button key={p.personId} type="button" className={styles.personButton} onClick={() => onOpenPerson(p.personId)}>
          <PlainAvatar name={p.displayName} size={24} />
          <span className={styles.personName}>{p.displayName}</span>
          {p.role && <span className={styles.muted}>{p.role}</span>}
        </button>
      ))}
    </div>
  );
}
