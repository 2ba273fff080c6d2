import { defaultFilter } from "cmdk";
import { useId, useMemo, useState, type KeyboardEvent, type Ref } from "react";
import { m } from "../../messages";
import { IconBuilding, IconClose, IconList, IconSearch, IconSliders, IconTag } from "../../ui";
import styles from "./filters.module.css";

export interface SuggestionSet {
  lists: readonly { label: string; emoji?: string }[];
  companies: readonly { label: string }[];
  tags: readonly { label: string; bg: string; color: string }[];
}

export type SearchFilter =
  | { type: "list"; label: string; emoji?: string }
  | { type: "company"; label: string }
  | { type: "tag"; label: string; bg?: string; color?: string };

export const sameFilter = (a: SearchFilter, b: SearchFilter) => a.type === b.type && a.label === b.label;

// The match text carries the German word in both languages, so "Liste" finds every list.
const MATCH_WORD: Record<SearchFilter["type"], string> = { list: "Liste", company: "Firma", tag: "Tag" };

/** Suggestion rows whose match text fits the typed text, by the command menu's fuzzy match. */
export function matchingSuggestions(suggestions: SuggestionSet, text: string): SearchFilter[] {
  const rows: SearchFilter[] = [
    ...suggestions.lists.map((l) => ({ type: "list" as const, label: l.label, emoji: l.emoji })),
    ...suggestions.companies.map((c) => ({ type: "company" as const, label: c.label })),
    ...suggestions.tags.map((t) => ({ type: "tag" as const, label: t.label, bg: t.bg, color: t.color })),
  ];
  return rows.filter((row) => defaultFilter(`${MATCH_WORD[row.type]} ${row.label}`, text) > 0);
}

export interface EntitySearchProps {
  placeholder?: string;
  suggestions: SuggestionSet;
  defaultFilters?: readonly SearchFilter[];
  filters?: readonly SearchFilter[];
  onFiltersChange?: (filters: SearchFilter[]) => void;
  onSearch?: (text: string) => void;
  showChips?: boolean;
  inputRef?: Ref<HTMLInputElement>;
}

const ICONS = { list: IconList, company: IconBuilding, tag: IconTag };

export function FilterIcon({ type }: { type: SearchFilter["type"] }) {
  const Icon = ICONS[type];
  return <Icon size={14} />;
}

/** The large search box with suggestions of lists, companies and tags, and a search-everything row. */
export function EntitySearch({
  placeholder,
  suggestions,
  defaultFilters = [],
  filters,
  onFiltersChange,
  onSearch,
  showChips = true,
  inputRef,
}: EntitySearchProps) {
  const [text, setText] = useState("");
  const [own, setOwn] = useState<SearchFilter[]>(() => [...defaultFilters]);
  const [highlight, setHighlight] = useState(0);
  const listId = useId();
  const current = filters ?? own;
  const open = text.trim() !== "";
  const matches = useMemo(() => (open ? matchingSuggestions(suggestions, text) : []), [open, suggestions, text]);
  const rowCount = matches.length + 1;

  const changeFilters = (next: SearchFilter[]) => {
    if (!filters) setOwn(next);
    onFiltersChange?.(next);
  };
  const choose = (index: number) => {
    if (index === 0) {
      onSearch?.(text);
    } else {
      const chosen = matches[index - 1]!;
      if (!current.some((f) => sameFilter(f, chosen))) changeFilters([...current, chosen]);
    }
    setText("");
    setHighlight(0);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (!open) return;
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      const step = event.key === "ArrowDown" ? 1 : -1;
      setHighlight((h) => (h + step + rowCount) % rowCount);
    } else if (event.key === "Enter") {
      event.preventDefault();
      choose(Math.min(highlight, rowCount - 1));
    } else if (event.key === "Escape") {
      setText("");
    }
  };

  return (
    <div className={styles.entitySearch}>
      <div className={styles.searchBox} role="search" aria-label={m.search_box_label()}>
        <IconSearch size={18} />
        <input
          ref={inputRef}
          className={styles.searchInput}
          value={text}
          placeholder={placeholder ?? m.page_network_search_placeholder()}
          onChange={(event) => {
            setText(event.target.value);
            setHighlight(0);
          }}
          onKeyDown={onKeyDown}
          role="combobox"
          aria-expanded={open}
          aria-controls={listId}
          aria-autocomplete="list"
          aria-activedescendant={open ? `${listId}-${highlight}` : undefined}
        />
        <button
          type="button"
          className={styles.searchFilterButton}
          aria-label={m.search_filter_button()}
          title={m.search_coming_soon()}
        >
          <IconSliders size={16} />
        </button>
      </div>
      {open && (
        <div className={styles.suggestionPanel}>
          {matches.length === 0 && <div className={styles.noMatches}>{m.search_no_matches()}</div>}
          <ul id={listId} role="listbox" aria-label={m.search_suggestions()} className={styles.suggestionList}>
            <li
              id={`${listId}-0`}
              role="option"
              aria-selected={highlight === 0}
              className={styles.suggestion}
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => choose(0)}
            >
              <IconSearch size={14} />
              <span>{text}</span>
              <span className={styles.muted}>{m.search_everything()}</span>
            </li>
            {matches.map((row, i) => (
              <li
                key={`${row.type}:${row.label}`}
                id={`${listId}-${i + 1}`}
                role="option"
                aria-selected={highlight === i + 1}
                className={styles.suggestion}
                onMouseDown={(event) => event.preventDefault()}
                onClick={() => choose(i + 1)}
              >
                <FilterIcon type={row.type} />
                <span className={styles.chipLook} style={chipColours(row)}>
                  {row.type === "list" && row.emoji ? `${row.emoji} ` : ""}
                  {row.label}
                </span>
              </li>
            ))}
          </ul>
        </div>
      )}
      {showChips && current.length > 0 && (
        <div className={styles.chipRow}>
          {current.map((f) => (
            <button
              key={`${f.type}:${f.label}`}
              type="button"
              className={styles.valueChip}
              style={chipColours(f)}
              aria-label={m.filter_remove_named({ label: f.label })}
              onClick={() => changeFilters(current.filter((x) => !sameFilter(x, f)))}
            >
              {f.type === "list" && f.emoji ? `${f.emoji} ` : ""}
              {f.label}
              <IconClose size={12} />
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

export function chipColours(filter: SearchFilter): { background?: string; color?: string } | undefined {
  return filter.type === "tag" && filter.bg ? { background: filter.bg, color: filter.color } : undefined;
}
