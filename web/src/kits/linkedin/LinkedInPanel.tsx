import { m } from "../../messages";
import { Button, Card, Checkbox } from "../../ui";
import { ConnectionActions, ConnectionView } from "./ConnectionView";
import { useLinkedInActions } from "./useLinkedInActions";
import { useLinkedInSession } from "./useLinkedInSession";
import styles from "./LinkedInPanel.module.css";

/**
 * The LinkedIn card of the connected-accounts page: connects the account, guides the sign-in in the
 * LinkedIn window, shows whether the desktop program is online and why the sync is paused, and
 * hosts the sync loop while it is shown.
 */
export function LinkedInPanel() {
  const session = useLinkedInSession();
  const actions = useLinkedInActions(session);
  const { bridge, connection, now, progress, waiting, signInIncomplete } = session;
  const { contactInfoOptIn, setContactInfoOptIn, connect } = actions;

  return (
    <Card className={styles.panel}>
      <div className={styles.body}>
        <div>
          <div className={styles.title}>{m.linkedin_title()}</div>
          <p className={styles.intro}>{m.linkedin_intro()}</p>
        </div>
        {!bridge.available && <p className={styles.note}>{m.linkedin_desktop_only()}</p>}
        {connection === null ? (
          bridge.available && (
            <>
              <Checkbox
                label={m.linkedin_contact_info_opt_in()}
                checked={contactInfoOptIn}
                onCheckedChange={setContactInfoOptIn}
              />
              <div className={styles.actions}>
                <Button onClick={() => connect.mutate()} loading={connect.isPending} disabled={waiting}>
                  {m.linkedin_connect()}
                </Button>
              </div>
            </>
          )
        ) : (
          <ConnectionView
            connection={connection}
            now={now}
            progress={progress}
            waiting={waiting}
            signInIncomplete={signInIncomplete}
            actions={
              bridge.available ? (
                <ConnectionActions connection={connection} actions={actions} waiting={waiting} />
              ) : (
                <p className={styles.desktopHint}>{m.linkedin_desktop_actions()}</p>
              )
            }
          />
        )}
      </div>
    </Card>
  );
}
