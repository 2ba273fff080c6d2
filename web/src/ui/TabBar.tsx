import { useEffect, useLayoutEffect, useRef, type KeyboardEvent, type ReactNode } from "react";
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

/** A narrow bar scrolls: brings `tab` into it, moving only the bar. */
function keepInSight(bar: HTMLElement, tab: HTMLElement) {
  if (tab.offsetLeft < bar.scrollLeft) bar.scrollLeft = tab.offsetLeft;
  else if (tab.offsetLeft + tab.offsetWidth > bar.scrollLeft + bar.clientWidth)
    bar.scrollLeft = tab.offsetLeft + tab.offsetWidth - bar.clientWidth;
}

/**
 * Marks the ends of a scrolling bar beyond which tabs lie out of sight: the style sheet fades the
 * bar out there, so that a cut tab reads as more to come.
 */
function markHiddenTabs(bar: HTMLElement) {
  const start = bar.scrollLeft > 1;
  const end = bar.scrollLeft + bar.clientWidth < bar.scrollWidth - 1;
  const hidden = [start && "start", end && "end"].filter(Boolean).join(" ");
  if (hidden) bar.dataset.hiddenTabs = hidden;
  else delete bar.dataset.hiddenTabs;
}

/** Starts `to`'s indicator where `from`'s was, so that it slides over by its transition. */
function slide(from: HTMLElement, to: HTMLElement) {
  const line = to.querySelector<HTMLElement>(`.${styles.indicator}`);
  if (!line || to.offsetWidth === 0) return;
  line.style.transition = "none";
  line.style.transform = `translate(${from.offsetLeft - to.offsetLeft}px, ${from.offsetTop - to.offsetTop}px) scaleX(${from.offsetWidth / to.offsetWidth})`;
  // The start has to be styled before the transition can run from it.
  line.getBoundingClientRect();
  line.style.transition = "";
  line.style.transform = "";
}

export function TabBar({ tabs, active, onChange, className }: TabBarProps) {
  const listRef = useRef<HTMLDivElement>(null);
  const shown = useRef<string | null>(null);

  // The indicator is part of the active tab, so it stays under it without measuring, whatever
  // moves the tab (the window, the sidebar, a count, the web font). The layout is read only when
  // the user picks another tab or the tabs change, never while a screen first paints its first tab.
  const keys = tabs.map((tab) => tab.key).join("\n");
  useLayoutEffect(() => {
    const before = shown.current;
    shown.current = active;
    const order = keys.split("\n");
    if (before === null && order.indexOf(active) === 0) return;
    const tabElements = listRef.current?.querySelectorAll<HTMLElement>('[role="tab"]');
    const tab = tabElements?.[order.indexOf(active)];
    if (!listRef.current || !tab) return;
    keepInSight(listRef.current, tab);
    const from = before === null || before === active ? undefined : tabElements?.[order.indexOf(before)];
    if (from) slide(from, tab);
  }, [active, keys]);

  // Read after the browser has laid the bar out (the observer's first report) and as it scrolls.
  useEffect(() => {
    const bar = listRef.current;
    if (!bar || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => markHiddenTabs(bar));
    observer.observe(bar);
    return () => observer.disconnect();
  }, []);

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
      onScroll={(event) => markHiddenTabs(event.currentTarget)}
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
            {selected && <span aria-hidden="true" className={styles.indicator} />}
          </button>
        );
      })}
    </div>
  );
}
