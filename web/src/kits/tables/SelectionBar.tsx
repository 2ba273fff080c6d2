import { useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { formatCount, m } from "../../messages";
import { IconClose } from "../../ui";
import { useElementWidth } from "./columnFit";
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
  const stripRef = useRef<HTMLDivElement>(null);
  const barRef = useRef<HTMLDivElement>(null);
  const compact = useCompactWhenWrapping(barRef, useElementWidth(stripRef), count);
  return (
    <div ref={stripRef} className={styles.selectionStrip}>
      <div
        ref={barRef}
        data-compact={compact || undefined}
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
        {/* Divider and close button wrap together, never the button alone. */}
        <span className={styles.selectionEnd}>
          <span className={styles.selectionDivider} aria-hidden="true" />
          <button
            type="button"
            className={styles.selectionClear}
            aria-label={m.toast_selection_clear()}
            title={m.toast_selection_clear()}
            onClick={onClear}
          >
            <IconClose size={14} />
          </button>
        </span>
      </div>
    </div>
  );
}

/** Whether the bar shows icons only: it does when its texts would wrap it onto a second row. */
function useCompactWhenWrapping(bar: React.RefObject<HTMLElement | null>, room: number | undefined, count: number) {
  const [compact, setCompact] = useState(false);
  // Another width or another selection (other actions) tries the texts again; both run before paint.
  useLayoutEffect(() => setCompact(false), [room, count]);
  useLayoutEffect(() => {
    const first = bar.current?.firstElementChild as HTMLElement | null | undefined;
    const last = bar.current?.lastElementChild as HTMLElement | null | undefined;
    if (!compact && first && last && last.offsetTop > first.offsetTop + first.offsetHeight / 2) setCompact(true);
  }, [bar, compact, room, count]);
  return compact;
}

/** An action's text in the bar: still its name when a narrow window shows only the icon. */
export function SelectionLabel({ children }: { children: ReactNode }) {
  return <span className={styles.selectionLabel}>{children}</span>;
}

export function SelectionDivider() {
  return <span className={styles.selectionDivider} aria-hidden="true" />;
}
