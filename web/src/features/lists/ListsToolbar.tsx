import { m } from "../../messages";
import { Dropdown, IconChevronDown, IconSearch, ViewToggle, type ViewMode } from "../../ui";
import styles from "./lists.module.css";

export type ListsFilter = "all" | "smart" | "mine" | "shared";

const FILTERS: { value: ListsFilter; label: () => string }[] = [
  { value: "all", label: m.lists_filter_all },
  { value: "smart", label: m.lists_filter_smart },
  { value: "mine", label: m.lists_filter_mine },
  { value: "shared", label: m.lists_filter_shared },
];

interface Props {
  search: string;
  onSearch: (text: string) => void;
  filter: ListsFilter;
  onFilter: (filter: ListsFilter) => void;
  view: ViewMode;
  onView: (view: ViewMode) => void;
}

/** Search, the four filter pills (each opening the filter menu) and the view toggle. */
export function ListsToolbar({ search, onSearch, filter, onFilter, view, onView }: Props) {
  const options = FILTERS.map((f) => ({ value: f.value, label: f.label() }));
  return (
    <div className={styles.toolbar}>
      <label className={styles.search}>
        <IconSearch size={16} />
        <input
          type="search"
          aria-label={m.lists_search()}
          placeholder={m.lists_search()}
          value={search}
          onChange={(e) => onSearch(e.target.value)}
        />
      </label>
      <div className={styles.pills}>
        {FILTERS.map((f) => (
          <Dropdown
            key={f.value}
            options={options}
            value={filter}
            onChange={(value) => onFilter(value as ListsFilter)}
            trigger={
              <button
                type="button"
                className={`${styles.pill} ${filter === f.value ? styles.pillActive : ""}`}
                aria-pressed={filter === f.value}
              >
                {f.label()}
                <IconChevronDown size={12} />
              </button>
            }
          />
        ))}
      </div>
      <div className={styles.toolbarEnd}>
        <ViewToggle value={view} onChange={onView} />
      </div>
    </div>
  );
}
