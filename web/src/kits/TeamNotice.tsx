import type { TeamAccount } from "@pylo/contract";
import { m } from "../messages";
import { Badge, Button, Card, Dropdown, IconChevronDown } from "../ui";
import styles from "./TeamNotice.module.css";

interface Props {
  noTeam: boolean;
  teams: readonly TeamAccount[];
  team: TeamAccount | undefined;
  onChoose: (accountId: string) => void;
  onStartTeam: () => void;
  /** How a single team account is named: a teal badge, or plain semi-bold text. */
  single?: "badge" | "text";
  /** What holds the invitation to found a team: a card, or a box of its own above a table. */
  frame?: "card" | "box";
}

/** The team view's line: which team is shown, or an invitation to found one. */
export function TeamNotice({ noTeam, teams, team, onChoose, onStartTeam, single = "badge", frame = "card" }: Props) {
  if (noTeam) {
    const invitation = (
      <div className={frame === "card" ? styles.noTeam : styles.noTeamBox}>
        <p className={styles.muted}>{m.network_no_team()}</p>
        <Button variant="secondary" size="sm" onClick={onStartTeam}>
          {m.teamstart_cta()}
        </Button>
      </div>
    );
    return frame === "card" ? <Card>{invitation}</Card> : invitation;
  }
  if (!team) return null;
  return (
    <div className={styles.teamLine}>
      <span className={styles.muted}>{m.network_team_view()}</span>
      {teams.length > 1 ? (
        <Dropdown
          options={teams.map((t) => ({ value: t.accountId, label: t.name }))}
          value={team.accountId}
          onChange={onChoose}
          trigger={
            <Button variant="secondary" size="sm">
              {team.name}
              <IconChevronDown size={14} />
            </Button>
          }
        />
      ) : single === "badge" ? (
        <Badge tone="teal">{team.name}</Badge>
      ) : (
        <strong className={styles.teamName}>{team.name}</strong>
      )}
    </div>
  );
}
