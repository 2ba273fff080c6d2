import { useState, type ChangeEvent, type KeyboardEvent } from "react";
import { usePopover } from "./usePopover";

/** Options that contain the search text (ignoring case), the selected ones first. */
export function visibleOptions<T extends { label: string }>(
  options: readonly T[],
  selected: readonly string[],
  search: string,
): T[] {
  const needle = search.trim().toLowerCase();
  const matching = options.filter((o) => o.label.toLowerCase().includes(needle));
  return [
    ...matching.filter((o) => selected.includes(o.label)),
    ...matching.filter((o) => !selected.includes(o.label)),
  ];
}

export function toggled(values: readonly string[], value: string): string[] {
  return values.includes(value) ? values.filter((v) => v !== value) : [...values, value];
}

/**
 * State of a searchable multi-choice popover: the trigger opens it with an empty search, Enter in
 * the search toggles the first match, and clearing empties the choice and closes it.
 */
export function useFacetPicker<O extends { label: string }>(
  options: readonly O[],
  selected: readonly string[],
  onChange: (selected: string[]) => void,
) {
  const [search, setSearch] = useState("");
  const { open, setOpen, root } = usePopover<HTMLDivElement>();
  return {
    open,
    root,
    search,
    shown: visibleOptions(options, selected, search),
    toggleOpen: () => {
      setOpen(!open);
      setSearch("");
    },
    onSearchChange: (event: ChangeEvent<HTMLInputElement>) => setSearch(event.target.value),
    onSearchKeyDown: (event: KeyboardEvent<HTMLInputElement>) => {
      if (event.key !== "Enter") return;
      event.preventDefault();
      const needle = search.trim().toLowerCase();
      const first = options.find((o) => o.label.toLowerCase().includes(needle));
      if (first) onChange(toggled(selected, first.label));
      setSearch("");
    },
    toggle: (label: string) => onChange(toggled(selected, label)),
    clear: () => {
      onChange([]);
      setOpen(false);
    },
  };
}
