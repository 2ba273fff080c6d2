import type { TeamAccount } from "@pylo/contract";
import { m } from "../../messages";
import { Badge, Button, Dropdown, IconChevronDown } from "../../ui";
import styles from "./NetworkPage.module.css";

interface Props {
  /** The team whose people the team view shows, if it has one. */
  team: TeamAccount | undefined;
  teams: readonly TeamAccount[];
  onTeamChange: (accountId: string) => void;
  /** The team view was asked for, but the user belongs to no team. */
  noTeam: boolean;
  onStartTeam: () => void;
}

/** Over the team view: which team it shows, with a switch when there are several, or how to start one. */
export function NetworkTeamLine({ team, teams, onTeamChange, noTeam, onStartTeam }: Props) {
  return (
    <>
      {team && (
        <div className={styles.teamLine}>
          <span className={styles.muted}>{m.network_team_view()}</span>
          {teams.length > 1 ? (
            <Dropdown
              options={teams.map((t) => ({ value: t.accountId, label: t.name }))}
              value={team.accountId}
              onChange={onTeamChange}
              trigger={
                <Button variant="secondary" size="sm">
                  {team.name}
                  <IconChevronDown size={14} />
                </Button>
              }
            />
          ) : (
            <Badge tone="teal">{team.name}</Badge>
          )}
        </div>
      )}
      {noTeam && (
        <div className={styles.noTeam}>
          <p className={styles.muted}>{m.network_no_team()}</p>
          <Button variant="secondary" size="sm" onClick={onStartTeam}>
            {m.teamstart_cta()}
          </Button>
        </div>
      )}
    </>
  );
}
