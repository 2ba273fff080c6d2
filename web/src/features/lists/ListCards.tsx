import type { ListSummary, SharedInList } from "@pylo/contract";
import { m } from "../../messages";
import { Badge, IconBuilding, IconPin, IconSparkles, IconUsers } from "../../ui";
import { countLabel } from "./listsModel";
import styles from "./lists.module.css";

export function KindBadge({ kind }: { kind: "static" | "dynamic" }) {
  return kind === "dynamic" ? (
    <Badge tone="purple">{m.lists_kind_smart()}</Badge>
  ) : (
    <Badge tone="neutral">{m.lists_kind_saved()}</Badge>
  );
}

function PinButton({ pinned, onToggle }: { pinned: boolean; onToggle: () => void }) {
  return (
    <button
      type="button"
      className={`${styles.pinButton} ${pinned ? styles.pinActive : ""}`}
      aria-label={pinned ? m.lists_unpin() : m.lists_pin()}
      aria-pressed={pinned}
      onClick={onToggle}
    >
      <IconPin size={14} />
    </button>
  );
}

export function PinnedCard({ list, onOpen, onUnpin }: { list: ListSummary; onOpen: () => void; onUnpin: () => void }) {
  return (
    <div className={styles.card}>
      <PinButton pinned onToggle={onUnpin} />
      <button type="button" className={styles.cardOpen} onClick={onOpen}>
        <span className={styles.tile}>
          {list.subjectType === "company" ? <IconSparkles size={16} /> : <IconUsers size={16} />}
        </span>
        <span className={styles.cardName}>{list.name}</span>
        <span className={styles.muted}>{countLabel(list.subjectType, list.size)}</span>
      </button>
    </div>
  );
}

interface ListCardProps {
  list: ListSummary | SharedInList;
  onOpen: () => void;
  /** Without a pin handler the card has no pin button (lists shared in). */
  pinned?: boolean;
  onTogglePin?: () => void;
}

export function ListCard({ list, onOpen, pinned = false, onTogglePin }: ListCardProps) {
  return (
    <div className={styles.card}>
      {onTogglePin && <PinButton pinned={pinned} onToggle={onTogglePin} />}
      <button type="button" className={styles.cardOpen} onClick={onOpen}>
        <span className={styles.tile}>
          {list.subjectType === "company" ? <IconBuilding size={16} /> : <IconUsers size={16} />}
        </span>
        <span className={styles.cardName}>{list.name}</span>
        {list.description && <span className={styles.cardDescription}>{list.description}</span>}
        <span className={styles.cardMeta}>
          <KindBadge kind={list.kind} />
          <span className={styles.muted}>{countLabel(list.subjectType, list.size)}</span>
        </span>
      </button>
    </div>
  );
}
