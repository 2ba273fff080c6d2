import { m } from "../../messages";
import { Button, Checkbox, Divider, IconGoogle } from "../../ui";
import type { GoogleAccounts } from "./useGoogleAccounts";
import styles from "./ConnectedAccountsPage.module.css";

/** The form that connects a new Google account: purpose, visibility and the team it shares into. */
export function NewAccountForm({ actions, onCancel }: { actions: GoogleAccounts; onCancel: () => void }) {
  const { teamAccounts, startNew } = actions;
  const {
    purpose,
    teamVisible,
    targetAccountId,
    autoShare,
    choosePurpose,
    chooseTeam,
    setTeamVisible,
    setAutoShare,
    connectNew,
  } = actions.form;
  return (
    <div className={styles.form}>
      <Divider label={m.connections_new_account()} />
      <div className={styles.purpose}>
        <Button size="sm" variant={purpose === "work" ? "primary" : "secondary"} onClick={() => choosePurpose("work")}>
          {m.connections_choose_work()}
        </Button>
        <Button
          size="sm"
          variant={purpose === "private" ? "primary" : "secondary"}
          onClick={() => choosePurpose("private")}
        >
          {m.connections_choose_private()}
        </Button>
      </div>
      <Checkbox label={m.connections_team_visible_box()} checked={teamVisible} onCheckedChange={setTeamVisible} />
      {teamAccounts.length > 0 && (
        <>
          <Divider label={m.connections_team_divider()} />
          <label className={styles.teamField}>
            <span>{m.connections_team_label()}</span>
            <select
              className={styles.select}
              value={targetAccountId}
              onChange={(event) => chooseTeam(event.target.value)}
            >
              <option value="">{m.connections_team_none()}</option>
              {teamAccounts.map((team) => (
                <option key={team.accountId} value={team.accountId}>
                  {team.name}
                </option>
              ))}
            </select>
          </label>
          {targetAccountId !== "" && (
            <>
              <Checkbox label={m.connections_auto_share_box()} checked={autoShare} onCheckedChange={setAutoShare} />
              <p className={styles.muted}>{m.connections_team_note()}</p>
            </>
          )}
        </>
      )}
      <div className={styles.formActions}>
        <Button icon={<IconGoogle size={15} />} loading={startNew.isPending} onClick={connectNew}>
          {m.connections_connect_google()}
        </Button>
        <Button variant="ghost" onClick={onCancel}>
          {m.connections_cancel()}
        </Button>
      </div>
    </div>
  );
}
