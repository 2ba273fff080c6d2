import { useQuery } from "@tanstack/react-query";
import { apiQueryUtils } from "../../../api";
import { m } from "../../../messages";
import { Avatar, Badge, Card } from "../../../ui";
import { EmptyState } from "../../../kits/profile";
import { lastContactLabel } from "./activityModel";
import styles from "./activity.module.css";

/** The colleagues who met the person, with how often and how long ago. */
export function TeamRelationsCard({ personId }: { personId: string }) {
  const relations = useQuery(apiQueryUtils.me.teamRelations.queryOptions({ input: { personId } }));
  const now = Date.now();
  return (
    <Card title={m.person_team_title()}>
      {relations.isPending ? (
        <p className={styles.muted}>{m.page_loading()}</p>
      ) : !relations.data?.length ? (
        <EmptyState title={m.person_team_empty()} hint={m.person_team_empty_hint()} />
      ) : (
        <ul className={styles.rows}>
          {relations.data.map((r) => {
            const name = r.name || r.email || r.userId;
            const count =
              r.meetingsAll === 1
                ? m.person_team_interactions_one({ count: r.meetingsAll })
                : m.person_team_interactions_other({ count: r.meetingsAll });
            return (
              <li key={r.userId} className={styles.personRow}>
                <Avatar name={name} size={32} />
                <span className={styles.personText}>
                  <span className={styles.personName}>
                    <strong>{name}</strong>
                    {r.isMe && <Badge>{m.team_you()}</Badge>}
                  </span>
                  <span className={styles.muted}>
                    {count}
                    {r.meetings90 > 0 && ` · ${m.person_team_recent({ count: r.meetings90 })}`}
                  </span>
                </span>
                <span className={styles.when}>{lastContactLabel(r.lastInteractionAt, now)}</span>
              </li>
            );
          })}
        </ul>
      )}
    </Card>
  );
}
