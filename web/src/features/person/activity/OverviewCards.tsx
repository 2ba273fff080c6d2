import type { PersonProfile } from "@pylo/contract";
import { useNavigate } from "@tanstack/react-router";
import { formatCount, m } from "../../../messages";
import { Avatar, Card, InteractionList, type InteractionItem, type InteractionKind } from "../../../ui";
import { interactionLabel, isRestricted } from "./activityModel";
import { RestrictedNotice } from "./RestrictedNotice";
import styles from "./activity.module.css";

type Person = Pick<PersonProfile, "accessLevel" | "sources" | "recentInteractions" | "connections">;

export function RecentInteractionsCard({ person }: { person: Person }) {
  return (
    <Card title={m.person_recent_title()}>
      {isRestricted(person) ? (
        <RestrictedNotice sources={person.sources} />
      ) : (
        <InteractionList
          items={person.recentInteractions.map((i) => ({
            id: i.id,
            // Kinds the list has no icon for keep their row with an empty tile.
            kind: i.kind as InteractionKind,
            label: interactionLabel(i),
            date: i.occurredAt,
          }))}
        />
      )}
    </Card>
  );
}

/** People met at the same meetings; a row opens that person. */
export function ConnectionsCard({ person }: { person: Person }) {
  const navigate = useNavigate();
  return (
    <Card title={m.person_connections_title()}>
      {person.connections.length === 0 ? (
        <p className={styles.muted}>{m.person_connections_none()}</p>
      ) : (
        <ul className={styles.rows}>
          {person.connections.map((c) => (
            <li key={c.id}>
              <button
                type="button"
                className={styles.connectionRow}
                onClick={() => void navigate({ to: "/personen/$personId", params: { personId: c.id } })}
              >
                <Avatar name={c.name} size={32} />
                <span className={styles.personText}>
                  <strong>{c.name}</strong>
                  <span className={styles.muted}>
                    {c.sharedMeetings === 1
                      ? m.person_connections_shared_one({ count: formatCount(1) })
                      : m.person_connections_shared_other({ count: formatCount(c.sharedMeetings) })}
                  </span>
                </span>
              </button>
            </li>
          ))}
        </ul>
      )}
      <p className={styles.note}>{m.person_connections_note()}</p>
    </Card>
  );
}

const DAY = 86_400_000;

/** The two sample alerts, the same on every profile until alerts exist. */
function sampleAlerts(now: number): InteractionItem[] {
  return [
    { id: "sample-role", kind: "alert", label: m.person_alert_job_change(), date: new Date(now - 2 * DAY) },
    { id: "sample-quiet", kind: "alert", label: m.person_alert_quiet(), date: new Date(now - 9 * DAY) },
  ];
}

export function SmartAlertsCard() {
  return (
    <Card title={m.person_alerts_title()}>
      <InteractionList items={sampleAlerts(Date.now())} />
    </Card>
  );
}
