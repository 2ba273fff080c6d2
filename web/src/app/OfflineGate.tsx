import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useRef } from "react";
import { m } from "../messages";
import { Button } from "../ui";
import { isDesktop } from "../kits/isDesktop";
import { useApiHealth } from "./useApiHealth";
import styles from "./OfflineGate.module.css";

/** Covers the desktop window while the API cannot be reached; the screens beneath keep their state. */
export function OfflineGate() {
  const { online, checking, retry } = useApiHealth();
  const queryClient = useQueryClient();
  const wasOnline = useRef(online);
  useEffect(() => {
    // A screen opened while the server was away holds its failed answers: ask again once it is back.
    if (online && !wasOnline.current) void queryClient.refetchQueries({ predicate: (q) => q.state.status === "error" });
    wasOnline.current = online;
  }, [online, queryClient]);
  if (!isDesktop || online) return null;
  return (
    <div className={styles.gate} role="alertdialog" aria-modal="true" aria-labelledby="offline-gate-title">
      <div className={styles.panel}>
        <div className={styles.mark}>Pylo</div>
        <h2 id="offline-gate-title" className={styles.title}>
          {m.offline_title()}
        </h2>
        <p className={styles.body}>{m.offline_body()}</p>
        <Button variant="primary" loading={checking} onClick={retry}>
          {m.offline_retry()}
        </Button>
        <p className={styles.footnote}>{m.offline_footnote()}</p>
      </div>
    </div>
  );
}
