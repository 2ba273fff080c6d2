import type { ReactNode } from "react";
import { formatCount, m } from "../../messages";
import { IconClose } from "../../ui";
import styles from "./tables.module.css";

export interface SelectionBarProps {
  count: number;
  /** The bar's text for a formatted count, e.g. "{count} ausgewählt"; the count is set in bold. */
  label: (count: string) => string;
  onClear: () => void;
  children: ReactNode;
}

/** The floating bar of bulk actions; present while something is selected, inert otherwise. */
export function SelectionBar({ count, label, onClear, children }: SelectionBarProps) {
  const visible = count > 0;
  const shown = formatCount(count);
  const text = label(shown);
  const at = text.indexOf(shown);
  return (
    <div
      className={`${styles.selectionBar} ${visible ? styles.selectionBarVisible : ""}`}
      aria-hidden={!visible}
      inert={!visible}
      role="toolbar"
      aria-label={text}
    >
      <span className={styles.selectionCount}>
        {at < 0 ? (
          text
        ) : (
          <>
            {text.slice(0, at)}
            <strong>{shown}</strong>
            {text.slice(at + shown.length)}
          </>
        )}
      </span>
      <span className={styles.selectionDivider} aria-hidden="true" />
      {children}
      <span className={styles.selectionDivider} aria-hidden="true" />
      <button type="button" className={styles.selectionClear} aria-label={m.toast_selection_clear()} onClick={onClear}>
        <IconClose size={14} />
      </button>
    </div>
  );
}

export function SelectionDivider() {
  return <span className={styles.selectionDivider} aria-hidden="true" />;
}
