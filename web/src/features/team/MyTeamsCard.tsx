import { m } from "../../messages";
import { Badge, Button, Card } from "../../ui";
import { useTeamAccounts } from "./useTeamAccounts";
import styles from "./team.module.css";

export function MyTeamsCard() {
  const t = useTeamAccounts();
  if (t.teams.length === 0) return null;
  return (
    <Card title={m.team_my_teams()}>
      <ul className={styles.accountList}>
        {t.teams.map((team) => (
          <li key={team.accountId} className={styles.accountRow}>
            <span className={team.active ? styles.accountNameActive : styles.accountName}>{team.name}</span>
            {team.active ? (
              <Badge tone="green">{m.team_active()}</Badge>
            ) : (
              <Button variant="secondary" size="sm" onClick={() => t.switchTo(team)}>
                {m.team_switch()}
              </Button>
            )}
            <Button variant="ghost" size="sm" loading={t.leaving} onClick={() => void t.leave(team)}>
              {m.team_leave()}
            </Button>
          </li>
        ))}
      </ul>
    </Card>
  );
}
