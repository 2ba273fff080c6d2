import { useCallback, useLayoutEffect, useRef } from "react";

export type Selection = ReadonlySet<string>;

export interface RowSelectionOptions {
  selected: Selection;
  /** The ids of the rows shown, top to bottom. */
  orderedIds: readonly string[];
  onSelectedChange: (next: Set<string>) => void;
}

export interface RowSelection {
  /** Remembers whether Shift was held, for the next toggle. */
  notePointerEvent: (event: { shiftKey: boolean }) => void;
  toggleRow: (id: string, checked: boolean) => void;
  setAllVisible: (checked: boolean) => void;
  /** True when at least one row is shown and every shown row is selected. */
  allSelected: boolean;
}

/**
 * Check-box selection with Shift ranges. The selection belongs to the caller and may hold ids of
 * rows on other pages; the header box only ever refers to the rows shown.
 */
export function useRowSelection({ selected, orderedIds, onSelectedChange }: RowSelectionOptions): RowSelection {
  const anchor = useRef<string | null>(null);
  const shift = useRef(false);
  // The callbacks read the newest props, so that they stay the same across renders and rows that
  // receive them need not render again when the selection changes.
  const latest = useRef({ selected, orderedIds, onSelectedChange });
  useLayoutEffect(() => {
    latest.current = { selected, orderedIds, onSelectedChange };
  });

  const notePointerEvent = useCallback((event: { shiftKey: boolean }) => {
    shift.current = event.shiftKey;
  }, []);

  const toggleRow = useCallback((id: string, checked: boolean) => {
    const { selected, orderedIds, onSelectedChange } = latest.current;
    const withShift = shift.current;
    shift.current = false;
    const next = new Set(selected);
    if (withShift && anchor.current !== null) {
      const from = orderedIds.indexOf(anchor.current);
      const to = orderedIds.indexOf(id);
      if (from < 0 || to < 0) {
        next.add(id);
      } else {
        // A Shift-click adds the range whatever the clicked box's new state; the anchor stays.
        for (let i = Math.min(from, to); i <= Math.max(from, to); i++) next.add(orderedIds[i]!);
      }
    } else {
      if (checked) next.add(id);
      else next.delete(id);
      anchor.current = id;
    }
    onSelectedChange(next);
  }, []);

  const setAllVisible = useCallback((checked: boolean) => {
    const { selected, orderedIds, onSelectedChange } = latest.current;
    const next = new Set(selected);
    for (const id of orderedIds) {
      if (checked) next.add(id);
      else next.delete(id);
    }
    if (checked && orderedIds.length > 0) anchor.current = orderedIds[orderedIds.length - 1]!;
    onSelectedChange(next);
  }, []);

  const allSelected = orderedIds.length > 0 && orderedIds.every((id) => selected.has(id));
  return { notePointerEvent, toggleRow, setAllVisible, allSelected };
}
