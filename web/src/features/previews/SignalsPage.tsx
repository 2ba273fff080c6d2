import { useMemo, useState } from "react";
import { m } from "../../messages";
import { PlainAvatar } from "../../ui";
import { emphasisParts, sampleSignals, SIGNAL_BADGES, SIGNAL_TABS, type Signal, type SignalTabKey } from "./signals";
import styles from "./SignalsPage.module.css";

/** A feed of signals about the network, filled with built-in samples until the server sends them. */
export function SignalsPage() {
  const signals = useMemo(sampleSignals, []);
  const [tabKey, setTabKey] = useState<SignalTabKey>("alle");
  const tab = SIGNAL_TABS.find((t) => t.key === tabKey) ?? SIGNAL_TABS[0]!;
  const shown = signals.filter(tab.shows);
  return (
    <div className={styles.page}>
      <h1 className={styles.title}>{m.signals_title()}</h1>
      <div className={styles.tabs} role="tablist" aria-label={m.signals_tabs_label()}>
        {SIGNAL_TABS.map((t) => (
          <button
            key={t.key}
            type="button"
            role="tab"
            aria-selected={t.key === tabKey}
            className={styles.tab}
            onClick={() => setTabKey(t.key)}
          >
            {t.label()}
            <span className={styles.tabCount}>{signals.filter(t.shows).length}</span>
          </button>
        ))}
      </div>
      <div className={styles.feed} role="tabpanel">
        {shown.length === 0 ? (
          <p className={styles.empty}>{m.signals_empty()}</p>
        ) : (
          shown.map((signal) => <SignalCard key={signal.id} signal={signal} />)
        )}
      </div>
    </div>
  );
}

function SignalCard({ signal }: { signal: Signal }) {
  return (
    <article className={signal.unread ? `${styles.card} ${styles.unread}` : styles.card}>
      <span className={styles.avatar}>
        <PlainAvatar name={signal.name} src={signal.avatarSrc ?? null} size={40} />
        <span className={styles.badge} aria-hidden="true">
          {SIGNAL_BADGES[signal.type]}
        </span>
      </span>
      <div className={styles.body}>
        <div className={styles.name}>{signal.name}</div>
        <p className={styles.message}>
          {emphasisParts(signal.message).map((part, index) =>
            part.emphasised ? <strong key={index}>{part.text}</strong> : <span key={index}>{part.text}</span>,
          )}
        </p>
      </div>
      <span className={styles.time}>{signal.time}</span>
    </article>
  );
}
