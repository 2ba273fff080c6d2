import { useLayoutEffect, useRef, useState, type RefObject } from "react";

/**
 * A column of a record table. `width` is what it takes; `rank` says how early it gives way when
 * the table's box is too narrow (the highest rank goes first, rank 0 never goes). A column with a
 * `compact` form first shrinks to it, at that form's own rank.
 */
export interface ColumnSpec {
  key: string;
  width: number;
  rank: number;
  compact?: { width: number; rank: number };
}

export interface FittedColumn {
  key: string;
  width: number;
  compact: boolean;
}

/** The columns that stay, in their order and at their widths, so that together they fit `available`. */
export function fitColumns(columns: readonly ColumnSpec[], available: number | undefined): FittedColumn[] {
  const fitted = columns.map((spec) => ({ spec, width: spec.width, compact: false }));
  let total = fitted.reduce((sum, c) => sum + c.width, 0);
  while (available !== undefined && total > available) {
    // The step of the highest rank comes first; among equals the rightmost column.
    let best: { index: number; rank: number } | undefined;
    fitted.forEach(({ spec, compact }, index) => {
      const rank = spec.compact && !compact ? spec.compact.rank : spec.rank;
      if (rank > 0 && (!best || rank >= best.rank)) best = { index, rank };
    });
    if (!best) break;
    const column = fitted[best.index]!;
    if (column.spec.compact && !column.compact) {
      total -= column.width - column.spec.compact.width;
      column.width = column.spec.compact.width;
      column.compact = true;
    } else {
      total -= column.width;
      fitted.splice(best.index, 1);
    }
  }
  return fitted.map(({ spec, width, compact }) => ({ key: spec.key, width, compact }));
}

/** The inner width of an element, followed as it changes; undefined until measured. */
export function useElementWidth(ref: RefObject<HTMLElement | null>): number | undefined {
  const [width, setWidth] = useState<number>();
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    setWidth(element.clientWidth);
    const observer = new ResizeObserver(() => setWidth(element.clientWidth));
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref]);
  return width;
}

/**
 * Fits the columns to the width of the table's scroll box: `scrollRef` goes on that box, `shown`
 * holds the keys on show, and the table is at least `minWidth` wide so nothing squeezes below it.
 * The table's content waits for `ready`, the box's first measure: measuring a box that already
 * holds its rows lays them all out on the spot, and once more when the measure drops columns.
 */
export function useColumnFit(columns: readonly ColumnSpec[]) {
  const scrollRef = useRef<HTMLDivElement>(null);
  const visible = fitColumns(columns, useElementWidth(scrollRef));
  // Set after the measure in the same commit, so the rows come in before anything is painted.
  const [ready, setReady] = useState(false);
  useLayoutEffect(() => setReady(true), []);
  return {
    scrollRef,
    ready,
    visible,
    shown: new Set(visible.map((c) => c.key)),
    minWidth: visible.reduce((sum, c) => sum + c.width, 0),
  };
}
