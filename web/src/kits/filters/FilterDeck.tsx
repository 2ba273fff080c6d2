import { useId, type ReactNode, type Ref } from "react";
import { formatCount, m } from "../../messages";
import {
  a11yStyles,
  Button,
  IconBriefcase,
  IconBuilding,
  IconCheck,
  IconChevronDown,
  IconClose,
  IconList,
  IconTag,
} from "../../ui";
import { EntitySearch, type SearchFilter, type SuggestionSet } from "./EntitySearch";
import { useFacetPicker } from "./useFacetPicker";
import styles from "./filters.module.css";

export interface DeckValue {
  tags: string[];
  companies: string[];
  roles: string[];
  lists: string[];
}

export interface FacetOption {
  label: string;
  hint?: string;
}

export type FacetName = "tags" | "companies" | "roles";

export interface FacetPopoverProps {
  icon: ReactNode;
  label: string;
  options: readonly FacetOption[];
  selected: readonly string[];
  onChange: (selected: string[]) => void;
}

export function FacetPopover({ icon, label, options, selected, onChange }: FacetPopoverProps) {
  const { open, root, search, shown, toggleOpen, onSearchChange, onSearchKeyDown, toggle, clear } = useFacetPicker(
    options,
    selected,
    onChange,
  );
  const dialogId = useId();
  return (
    <div className={styles.facet} ref={root}>
      <Button
        variant="secondary"
        size="sm"
        className={selected.length ? styles.facetActive : undefined}
        aria-expanded={open}
        aria-controls={open ? dialogId : undefined}
        onClick={toggleOpen}
      >
        {icon}
        {label}
        {selected.length > 0 && <span className={styles.countBadge}>{formatCount(selected.length)}</span>}
        <IconChevronDown size={14} />
      </Button>
      {open && (
        <div className={styles.popover} role="dialog" aria-label={label} id={dialogId}>
          <input
            autoFocus
            className={styles.popoverSearch}
            placeholder={m.facet_search_placeholder()}
            value={search}
            onChange={onSearchChange}
            onKeyDown={onSearchKeyDown}
          />
          <div className={styles.optionList} role="listbox" aria-multiselectable="true" aria-label={label}>
            {shown.length === 0 && <div className={styles.noMatches}>{m.facet_no_matches()}</div>}
            {shown.map((o) => {
              const on = selected.includes(o.label);
              return (
                <div
                  key={o.label}
                  role="option"
                  aria-selected={on}
                  tabIndex={0}
                  className={`${styles.option} ${on ? styles.optionOn : ""}`}
                  onClick={() => toggle(o.label)}
                  onKeyDown={(event) => {
                    if (event.key === " " || event.key === "Enter") {
                      event.preventDefault();
                      toggle(o.label);
                    }
                  }}
                >
                  <span className={styles.check} aria-hidden="true">
                    {on && <IconCheck size={13} />}
                  </span>
                  <span className={styles.optionLabel}>{o.label}</span>
                  {o.hint && <span className={styles.muted}>{o.hint}</span>}
                </div>
              );
            })}
          </div>
          {selected.length > 0 && (
            <button type="button" className={styles.clearButton} onClick={clear}>
              {m.facet_clear({ count: formatCount(selected.length) })}
            </button>
          )}
        </div>
      )}
    </div>
  );
}

export function FilterChip({
  field,
  rest,
  archived = false,
  onRemove,
}: {
  field: string;
  rest: string;
  archived?: boolean;
  onRemove: () => void;
}) {
  return (
    <span
      className={styles.filterChip}
      data-archived={archived || undefined}
      title={archived ? m.filter_archived_field() : undefined}
    >
      <strong>{field}</strong> <span className={styles.chipRest}>{rest}</span>
      {archived && <span className={a11yStyles.srOnly}>{m.filter_archived_field()}</span>}
      <button type="button" className={styles.chipRemove} aria-label={m.filter_remove()} onClick={onRemove}>
        <IconClose size={12} />
      </button>
    </span>
  );
}

export function SearchStatusBar({ query, count, onReset }: { query: string; count?: number; onReset: () => void }) {
  if (!query) return null;
  return (
    <div className={styles.statusBar} role="status">
      <FilterChip field={m.search_status_field()} rest={`${m.filter_op_contains()} ${query}`} onRemove={onReset} />
      {count !== undefined && <span className={styles.muted}>{formatCount(count)}</span>}
    </div>
  );
}

export interface FilterDeckProps {
  placeholder?: string;
  suggestions: SuggestionSet;
  roleOptions?: readonly FacetOption[];
  facets?: readonly FacetName[];
  value: DeckValue;
  onChange: (value: DeckValue) => void;
  onSearch?: (text: string) => void;
  extraControls?: ReactNode;
  rightSlot?: ReactNode;
  searchSlot?: ReactNode;
  extraChips?: ReactNode;
  inputRef?: Ref<HTMLInputElement>;
}

/** The facet deck of the people screens: search box, facets and removable chips. */
export function FilterDeck({
  placeholder,
  suggestions,
  roleOptions = [],
  facets = ["tags", "companies", "roles"],
  value,
  onChange,
  onSearch,
  extraControls,
  rightSlot,
  searchSlot,
  extraChips,
  inputRef,
}: FilterDeckProps) {
  const tagStyle = (label: string) => {
    const tag = suggestions.tags.find((t) => t.label === label);
    return tag ? { background: tag.bg, color: tag.color } : undefined;
  };
  const filters: SearchFilter[] = [
    ...value.tags.map((label) => ({
      type: "tag" as const,
      label,
      ...(suggestions.tags.find((t) => t.label === label) ?? {}),
    })),
    ...value.companies.map((label) => ({ type: "company" as const, label })),
    ...value.lists.map((label) => ({ type: "list" as const, label })),
  ];
  const fromSearch = (next: SearchFilter[]) =>
    onChange({
      ...value,
      tags: next.filter((f) => f.type === "tag").map((f) => f.label),
      companies: next.filter((f) => f.type === "company").map((f) => f.label),
      lists: next.filter((f) => f.type === "list").map((f) => f.label),
    });
  const chips: { key: keyof DeckValue; label: string; icon?: ReactNode }[] = [
    ...value.tags.map((label) => ({ key: "tags" as const, label })),
    ...value.companies.map((label) => ({ key: "companies" as const, label, icon: <IconBuilding size={12} /> })),
    ...value.roles.map((label) => ({ key: "roles" as const, label, icon: <IconBriefcase size={12} /> })),
    ...value.lists.map((label) => ({ key: "lists" as const, label, icon: <IconList size={12} /> })),
  ];

  return (
    <div className={styles.deck}>
      <div className={styles.deckRow}>
        <div className={styles.deckSearch}>
          <EntitySearch
            placeholder={placeholder}
            suggestions={suggestions}
            filters={filters}
            onFiltersChange={fromSearch}
            onSearch={onSearch}
            showChips={false}
            inputRef={inputRef}
          />
        </div>
        {searchSlot}
      </div>
      <div className={styles.deckRow}>
        {facets.includes("tags") && (
          <FacetPopover
            icon={<IconTag size={14} />}
            label={m.facet_tags()}
            options={suggestions.tags.map((t) => ({ label: t.label }))}
            selected={value.tags}
            onChange={(tags) => onChange({ ...value, tags })}
          />
        )}
        {facets.includes("companies") && (
          <FacetPopover
            icon={<IconBuilding size={14} />}
            label={m.filter_company()}
            options={suggestions.companies.map((c) => ({ label: c.label }))}
            selected={value.companies}
            onChange={(companies) => onChange({ ...value, companies })}
          />
        )}
        {facets.includes("roles") && (
          <FacetPopover
            icon={<IconBriefcase size={14} />}
            label={m.filter_role()}
            options={roleOptions}
            selected={value.roles}
            onChange={(roles) => onChange({ ...value, roles })}
          />
        )}
        {extraControls}
        <span className={styles.gap} />
        {rightSlot && <span className={styles.deckEnd}>{rightSlot}</span>}
      </div>
      {(chips.length > 0 || extraChips) && (
        <div className={styles.chipRow}>
          {chips.map((chip) => (
            <button
              key={`${chip.key}:${chip.label}`}
              type="button"
              className={`${styles.valueChip} ${chip.key === "tags" ? "" : styles.tealChip}`}
              style={chip.key === "tags" ? tagStyle(chip.label) : undefined}
              aria-label={m.filter_remove_named({ label: chip.label })}
              onClick={() => onChange({ ...value, [chip.key]: value[chip.key].filter((v) => v !== chip.label) })}
            >
              {chip.icon}
              {chip.label}
              <IconClose size={12} />
            </button>
          ))}
          {extraChips}
        </div>
      )}
    </div>
  );
}
