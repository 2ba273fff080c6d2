import type { LinkedInConnection } from "@pylo/contract";
import type { ReactNode } from "react";
import { m } from "../../messages";
import { Badge, Button } from "../../ui";
import { cooldownEnd, isOnline } from "./linkedinSession";
import type { LinkedInActions } from "./useLinkedInActions";
import styles from "./LinkedInPanel.module.css";

/** The buttons of a connection, as far as its state allows them. */
export function ConnectionActions({
  connection,
  actions,
  waiting,
}: {
  connection: LinkedInConnection;
  actions: LinkedInActions;
  waiting: boolean;
}) {
  const { openWindow, resync, confirmSignIn, relogin, captcha, askDisconnect, disconnect } = actions;
  return (
    <div className={styles.actions}>
      <Button variant="secondary" onClick={() => openWindow.mutate()} disabled={openWindow.isPending}>
        {m.linkedin_open_window()}
      </Button>
      {connection.status === "active" && (
        <Button variant="secondary" onClick={() => resync.mutate()} loading={resync.isPending}>
          {m.linkedin_resync()}
        </Button>
      )}
      {connection.status === "pending" && (
        <Button onClick={() => void confirmSignIn()} disabled={waiting}>
          {m.linkedin_confirm_signin()}
        </Button>
      )}
      {connection.settings.needsRelogin && (
        <Button onClick={() => relogin.mutate()} disabled={relogin.isPending}>
          {m.linkedin_relogin()}
        </Button>
      )}
      {connection.settings.needsCaptcha && (
        <Button onClick={() => captcha.mutate()} disabled={captcha.isPending}>
          {m.linkedin_captcha()}
        </Button>
      )}
      <Button variant="secondary" onClick={() => void askDisconnect(connection.id)} loading={disconnect.isPending}>
        {m.linkedin_disconnect()}
      </Button>
    </div>
  );
}

interface ConnectionViewProps {
  connection: LinkedInConnection;
  now: number;
  progress: { total?: number; enriched?: number; review?: number } | undefined;
  waiting: boolean;
  signInIncomplete: boolean;
  actions: ReactNode;
}

export function ConnectionView({ connection, now, progress, waiting, signInIncomplete, actions }: ConnectionViewProps) {
  const { settings } = connection;
  const online = isOnline(connection, now);
  const cooldown = cooldownEnd(connection, now);
  const pauseLine = settings.needsRelogin
    ? m.linkedin_paused_relogin()
    : settings.needsCaptcha
      ? m.linkedin_paused_captcha()
      : cooldown !== null
        ? // The system's own date format, not the chosen language's.
          m.linkedin_paused_cooldown({ until: new Date(cooldown).toLocaleString() })
        : null;
  return (
    <>
      <div className={styles.row}>
        <Badge tone={online ? "green" : "neutral"}>
          {online
            ? m.linkedin_badge_online()
            : connection.status === "pending"
              ? m.linkedin_badge_pending()
              : m.linkedin_badge_offline()}
        </Badge>
        {settings.deviceName && <span className={styles.device}>{settings.deviceName}</span>}
      </div>
      {waiting && <p className={styles.line}>{m.linkedin_waiting()}</p>}
      {signInIncomplete && connection.status === "pending" && (
        <p className={styles.line}>{m.linkedin_signin_incomplete()}</p>
      )}
      {pauseLine && <p className={styles.line}>{pauseLine}</p>}
      {progress && (
        <p className={styles.progress}>
          {m.linkedin_progress({
            nDiscovered: progress.total ?? 0,
            nEnriched: progress.enriched ?? 0,
            discovered: progress.total ?? 0,
            enriched: progress.enriched ?? 0,
            review: progress.review ?? 0,
          })}
        </p>
      )}
      {actions}
      <p className={styles.footnote}>{m.linkedin_footnote()}</p>
    </>
  );
}
