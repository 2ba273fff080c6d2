import type { CompanyPerson } from "@pylo/contract";
import { m } from "../../messages";
import { Badge, PlainAvatar } from "../../ui";
import { scoreBand } from "../../kits/profile";
import styles from "./CompanyDetailPage.module.css";

interface Props {
  people: readonly CompanyPerson[] | undefined;
  loading: boolean;
  onOpenPerson: (personId: string) => void;
}

/** The company's people, best known first, each with its score band. */
export function KeyPeopleList({ people, loading, onOpenPerson }: Props) {
  if (loading) return <p className={styles.muted}>{m.page_loading()}</p>;
  if (!people?.length) return <p className={styles.muted}>{m.company_no_people()}</p>;
  return (
    <div className={styles.keyPeople}>
      {people.map((p) => {
        const band = p.score === null ? null : scoreBand(p.score);
        return (
          <button key={p.personId} type="button" className={styles.keyPerson} onClick={() => onOpenPerson(p.personId)}>
            <PlainAvatar name={p.displayName} size={32} />
            <span className={styles.keyPersonText}>
              <strong className={styles.oneLine}>{p.displayName}</strong>
              {p.role && <span className={`${styles.muted} ${styles.oneLine}`}>{p.role}</span>}
            </span>
            {band && <Badge tone={band.tone}>{band.label}</Badge>}
          </button>
        );
      })}
    </div>
  );
}
