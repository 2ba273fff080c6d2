import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { formatCount } from "../messages";
import styles from "./TabBar.module.css";

export type Tab = {
  key: string;
  label: ReactNode;
  count?: number;
};

export type TabBarProps = {
  tabs: readonly Tab[];
  active: string;
  onChange: (key: string) => void;
  className?: string;
};

type Indicator = { left: number; top: number; width: number };

/** The indicator's height in pixels: it sits on the bottom edge of the active tab. */
const INDICATOR_HEIGHT = 2;

export function TabBar({ tabs, active, onChange, className }: TabBarProps) {
  const listRef = useRef<HTMLDivElement>(null);
  const [indicator, setIndicator] = useState<Indicator>({ left: 0, top: 0, width: 0 });

  const measure = useCallback(() => {
    const tab = listRef.current?.querySelector<HTMLElement>('[role="tab"][aria-selected="true"]');
    const next = tab
      ? { left: tab.offsetLeft, top: tab.offsetTop + tab.offsetHeight - INDICATOR_HEIGHT, width: tab.offsetWidth }
      : { left: 0, top: 0, width: 0 };
    setIndicator((current) =>
      current.left === next.left && current.top === next.top && current.width === next.width ? current : next,
    );
  }, []);

  // Measured when another tab becomes active, and when a tab changes size (a new label or count,
  // the web font arriving) or the window does; not on every render, as reading the layout there
  // forces the browser to lay out the whole page in the middle of it.
  const keys = tabs.map((tab) => tab.key).join("\n");
  useLayoutEffect(measure, [measure, active, keys]);

  // A narrow bar scrolls: the active tab is brought into it, and only the bar moves.
  useLayoutEffect(() => {
    const bar = listRef.current;
    const tab = bar?.querySelector<HTMLElement>('[role="tab"][aria-selected="true"]');
    if (!bar || !tab) return;
    if (tab.offsetLeft < bar.scrollLeft) bar.scrollLeft = tab.offsetLeft;
    else if (tab.offsetLeft + tab.offsetWidth > bar.scrollLeft + bar.clientWidth)
      bar.scrollLeft = tab.offsetLeft + tab.offsetWidth - bar.clientWidth;
  }, [active, keys]);

  useEffect(() => {
    window.addEventListener("resize", measure);
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(measure);
    // The bar too: the sidebar opening or closing changes its width, and so its rows, with no tab changing size.
    if (listRef.current) observer?.observe(listRef.current);
    listRef.current?.querySelectorAll('[role="tab"]').forEach((tab) => observer?.observe(tab));
    return () => {
      window.removeEventListener("resize", measure);
      observer?.disconnect();
    };
  }, [measure, keys]);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const index = tabs.findIndex((tab) => tab.key === active);
    let next = -1;
    if (event.key === "ArrowRight") next = (index + 1) % tabs.length;
    else if (event.key === "ArrowLeft") next = (index - 1 + tabs.length) % tabs.length;
    else if (event.key === "Home") next = 0;
    else if (event.key === "End") next = tabs.length - 1;
    if (next < 0 || tabs.length === 0) return;
    event.preventDefault();
    onChange(tabs[next].key);
    listRef.current?.querySelectorAll<HTMLElement>('[role="tab"]')[next]?.focus();
  };

  return (
    <div
      ref={listRef}
      role="tablist"
      className={[styles.bar, className].filter(Boolean).join(" ")}
      onKeyDown={onKeyDown}
    >
      {tabs.map((tab) => {
        const selected = tab.key === active;
        return (
          <button
            key={tab.key}
            type="button"
            role="tab"
            aria-selected={selected}
            tabIndex={selected ? 0 : -1}
            className={styles.tab}
            onClick={() => onChange(tab.key)}
          >
            {tab.label}
            {tab.count != null && <span className={styles.count}>{formatCount(tab.count)}</span>}
          </button>
        );
      })}
      <span
        aria-hidden="true"
        className={styles.indicator}
        style={{
          transform: `translate(${indicator.left}px, ${indicator.top}px) scaleX(${indicator.width})`,
          opacity: indicator.width > 0 ? 1 : 0,
        }}
      />
    </div>
  );
}
