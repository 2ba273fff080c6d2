import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { apiQueryUtils } from "../../api";
import { m } from "../../messages";
import { platformStorage } from "../../platform";
import { IconClose } from "../../ui";
import styles from "./SyncDock.module.css";
import {
  resourceIcon,
  resourceLabel,
  SYNC_DOCK_DISMISSED_KEY,
  syncProgress,
  syncRowText,
  syncSignature,
} from "./syncStatus";

export const SYNC_POLL_MS = 4_000;

/** The progress of the background syncs, polled while the page is visible. */
export function SyncDock() {
  // Read once per mount; a dismissal lasts until the rows or their blocked reasons change.
  const [dismissed, setDismissed] = useState(() => platformStorage.get(SYNC_DOCK_DISMISSED_KEY));
  const { data: rows = [] } = useQuery({
    ...apiQueryUtils.connections.syncStatus.queryOptions({ input: {} }),
    refetchInterval: SYNC_POLL_MS,
    // The query cache skips interval reads while the document is hidden.
    refetchIntervalInBackground: false,
    staleTime: SYNC_POLL_MS,
  });
  if (rows.length === 0) return null;
  const signature = syncSignature(rows);
  if (signature === dismissed) return null;
  const stopped = rows.every((row) => row.blocked);
  // The dot pulses when the counts move, not for as long as the dock is shown: an endless
  // animation keeps the desktop program drawing frames while nothing happens.
  const moved = rows.map((row) => `${row.connectedAccountId}:${row.resource}:${row.processed}`).join("|");

  const dismiss = () => {
    platformStorage.set(SYNC_DOCK_DISMISSED_KEY, signature);
    setDismissed(signature);
  };

  return (
    <section className={styles.dock} role="status" aria-live="polite" data-sync-dock="">
      <div className={styles.header}>
        <span key={moved} className={stopped ? styles.dotStopped : styles.dotRunning} aria-hidden="true" />
        <span className={stopped ? styles.titleStopped : styles.title}>
          {stopped ? m.shell_sync_stopped() : m.shell_sync_running()}
        </span>
        <button
          type="button"
          className={styles.dismiss}
          onClick={dismiss}
          aria-label={m.shell_sync_dismiss()}
          title={m.shell_sync_dismiss()}
        >
          <IconClose size={13} />
        </button>
      </div>
      <ul className={styles.rows}>
        {rows.map((row) => {
          const Icon = resourceIcon(row);
          const progress = syncProgress(row);
          return (
            <li key={`${row.connectedAccountId}:${row.resource}`} className={styles.row}>
              <div className={styles.rowHead}>
                <Icon size={13} className={row.blocked ? styles.iconBlocked : styles.icon} />
                <span className={styles.label}>
                  {resourceLabel(row.resource)}
                  {row.email ? ` · ${row.email}` : ""}
                </span>
              </div>
              <div className={row.blocked ? styles.textBlocked : styles.text}>{syncRowText(row)}</div>
              {!row.blocked &&
                (progress.kind === "ratio" ? (
                  <div className={styles.bar}>
                    <div className={styles.fill} style={{ width: `${progress.percent}%` }} />
                  </div>
                ) : (
                  <div className={styles.bar}>
                    <div key={row.processed} className={styles.slide} />
                  </div>
                ))}
            </li>
          );
        })}
      </ul>
    </section>
  );
}
