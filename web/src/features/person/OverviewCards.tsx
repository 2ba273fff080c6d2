import type { PersonProfile } from "@pylo/contract";
import { m } from "../../messages";
import { Badge, Card, IconCalendar } from "../../ui";
import { DetailRows, InlineEdit } from "../../kits/profile";
import { relationshipRows } from "./personModel";
import { usePersonLists } from "./usePersonPage";
import styles from "./person.module.css";

type Save = (value: string | null) => void;

/** Birthday, editable, and the follow-up placeholder beside it. */
export function UpcomingRow({ birthday, onSave, busy }: { birthday: string | null; onSave: Save; busy: boolean }) {
  return (
    <div className={styles.upcoming}>
      <section className={birthday ? styles.upcomingCard : `${styles.upcomingCard} ${styles.dashed}`}>
        <span className={styles.upcomingTitle}>
          <IconCalendar size={14} />
          {m.person_birthday()}
        </span>
        <InlineEdit
          type="date"
          value={birthday?.slice(0, 10)}
          placeholder={m.person_birthday_add()}
          label={m.person_birthday()}
          busy={busy}
          onSave={onSave}
        />
      </section>
      <section className={`${styles.upcomingCard} ${styles.dashed}`}>
        <span className={styles.upcomingTitle}>{m.person_followup()}</span>
        <span className={styles.muted}>{m.person_followup_hint()}</span>
      </section>
    </div>
  );
}

/** The lists the person is in, each with its values for the person; read here, so their answer redraws only this card. */
export function ListsCard({ personId, onOpen }: { personId: string; onOpen: (listId: string) => void }) {
  const query = usePersonLists(personId);
  const lists = query.data?.lists;
  return (
    <Card title={m.person_card_lists()}>
      {query.isLoading ? (
        <p className={styles.muted}>{m.page_loading()}</p>
      ) : !lists?.length ? (
        <p className={styles.muted}>{m.person_lists_none()}</p>
      ) : (
        <ul className={styles.lists}>
          {lists.map((l) => (
            <li key={l.id}>
              <div className={styles.listLine}>
                <button type="button" className={styles.linkAction} onClick={() => onOpen(l.id)}>
                  {l.name}
                </button>
                {l.kind === "dynamic" && <Badge tone="purple">{m.person_smart_list()}</Badge>}
              </div>
              {l.values.length > 0 && (
                <dl className={styles.listValues}>
                  {l.values.map((v) => (
                    <div key={v.label} className={styles.listValue}>
                      <dt>{v.label}</dt>
                      <dd>{v.display ?? "—"}</dd>
                    </div>
                  ))}
                </dl>
              )}
            </li>
          ))}
        </ul>
      )}
    </Card>
  );
}

export function RelationshipCard({ sources }: { sources: PersonProfile["sources"] }) {
  const rows = relationshipRows(sources);
  return (
    <Card title={m.person_card_relationship()}>
      <DetailRows
        items={[
          { key: "owners", label: m.person_belongs_to(), value: rows.owners },
          { key: "kinds", label: m.person_source(), value: rows.kinds },
        ]}
      />
    </Card>
  );
}

interface MetCardProps {
  metNote: string | null;
  introducedBy: string | null;
  onSave: (field: "metNote" | "introducedBy", value: string | null) => void;
  busy: boolean;
}

export function MetCard({ metNote, introducedBy, onSave, busy }: MetCardProps) {
  return (
    <Card title={m.person_card_met()}>
      <div className={styles.metRows}>
        <div>
          <span className={styles.upperLabel}>{m.person_met_how()}</span>
          <InlineEdit
            multiline
            value={metNote}
            placeholder={m.person_met_how_placeholder()}
            label={m.person_met_how()}
            busy={busy}
            onSave={(value) => onSave("metNote", value)}
          />
        </div>
        <div>
          <span className={styles.upperLabel}>{m.person_met_introduced()}</span>
          <InlineEdit
            value={introducedBy}
            placeholder={m.person_met_introduced_placeholder()}
            label={m.person_met_introduced()}
            busy={busy}
            onSave={(value) => onSave("introducedBy", value)}
          />
        </div>
      </div>
    </Card>
  );
}
