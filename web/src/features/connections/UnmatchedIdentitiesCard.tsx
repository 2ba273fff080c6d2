import type { UnmatchedIdentity } from "@pylo/contract";
import { m } from "../../messages";
import { Badge, Button, Card } from "../../ui";
import { useUnmatchedIdentities } from "./useConnectionDetail";
import styles from "./ConnectionDetailPage.module.css";

const isLid = (identity: UnmatchedIdentity) => identity.rawPayload.jid.endsWith("@lid");

/** The display name, else the number (never a LID identity's), else the address. */
function identityName(identity: UnmatchedIdentity): string {
  const { displayName, phoneE164, jid } = identity.rawPayload;
  return displayName || (!isLid(identity) && phoneE164) || jid || identity.sourceId;
}

export function UnmatchedIdentitiesCard() {
  const u = useUnmatchedIdentities();
  const total = u.unmatched.data?.total ?? 0;
  if (total === 0) return null;
  return (
    <Card title={m.connection_unmatched_title()}>
      <p className={styles.cardLead}>{m.connection_unmatched_lead({ n: total, count: total })}</p>
      <ul className={styles.plainList}>
        {u.unmatched.data!.rows.map((identity) => {
          const editing = u.editing === identity.id;
          return (
            <li key={identity.id} className={styles.identityRow}>
              <div className={styles.identityLine}>
                <div className={styles.grow}>
                  <div className={styles.strong}>{identityName(identity)}</div>
                  <div className={styles.mutedSmall}>
                    {identity.messageCount} {m.connection_messages_word()}
                    {isLid(identity) && (
                      <>
                        {" · "}
                        <Badge tone="orange">LID</Badge>
                      </>
                    )}
                  </div>
                </div>
                {editing ? (
                  <form
                    className={styles.assignForm}
                    onSubmit={(event) => {
                      event.preventDefault();
                      u.assign(identity.id);
                    }}
                  >
                    <input
                      className={styles.assignInput}
                      aria-label={m.connection_person_id()}
                      placeholder={m.connection_person_id()}
                      value={u.personId}
                      aria-invalid={u.personIdError ? true : undefined}
                      aria-describedby={u.personIdError ? `person-id-error-${identity.id}` : undefined}
                      onChange={(event) => u.setPersonId(event.target.value)}
                      autoFocus
                    />
                    <Button type="submit" size="sm" loading={u.assigning}>
                      {m.connection_assign()}
                    </Button>
                    <Button type="button" size="sm" variant="ghost" onClick={u.stopEditing}>
                      {m.connection_cancel()}
                    </Button>
                  </form>
                ) : (
                  <Button size="sm" variant="secondary" onClick={() => u.edit(identity.id)}>
                    {m.connection_assign()}
                  </Button>
                )}
              </div>
              {editing && u.personIdError && (
                <p id={`person-id-error-${identity.id}`} role="alert" className={styles.error}>
                  {u.personIdError}
                </p>
              )}
              {editing && isLid(identity) && <p className={styles.lidNote}>{m.connection_lid_note()}</p>}
            </li>
          );
        })}
      </ul>
    </Card>
  );
}
