import type { TeamMember } from "@pylo/contract";
import { m } from "../../messages";
import { Avatar, Badge, Card } from "../../ui";
import styles from "./team.module.css";

export function MembersCard({ members }: { members: TeamMember[] }) {
  return (
    <Card title={m.team_members()}>
      {members.length === 0 ? (
        <p className={styles.empty}>{m.team_members_empty()}</p>
      ) : (
        <ul className={styles.list}>
          {members.map((member) => (
            <li key={member.userId} className={styles.memberRow}>
              <Avatar name={member.name} size={32} />
              <div className={styles.memberMeta}>
                <span className={styles.memberName}>
                  {member.name}
                  {member.isMe && <Badge tone="blue">{m.team_you()}</Badge>}
                </span>
                <span className={styles.memberEmail}>{member.email ?? "—"}</span>
              </div>
              <span className={styles.memberRole}>
                {member.role === "owner" ? (
                  <Badge tone="purple">{m.team_role_owner()}</Badge>
                ) : (
                  <Badge>{m.team_role_member()}</Badge>
                )}
              </span>
            </li>
          ))}
        </ul>
      )}
    </Card>
  );
}
