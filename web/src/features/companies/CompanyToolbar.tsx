import { m } from "../../messages";
import {
  Button,
  Dropdown,
  IconBarChart,
  IconChevronDown,
  IconClock,
  IconList,
  type ViewMode,
  ViewToggle,
} from "../../ui";
import type { CompaniesSort } from "./companiesModel";
import styles from "./CompaniesPage.module.css";

const SORTS = [
  { value: "interaction", label: () => m.network_sort_interaction(), icon: <IconClock size={14} /> },
  { value: "interactions", label: () => m.network_sort_interactions(), icon: <IconBarChart size={14} /> },
  { value: "name", label: () => m.network_sort_name(), icon: <IconList size={14} /> },
] as const;

// Filters the server cannot answer yet: each pill opens a menu whose only entry is "coming soon".
const PILLS = [
  () => m.table_col_type(),
  () => m.table_col_industry(),
  () => m.table_col_stage(),
  () => m.table_col_hq(),
  () => m.companies_filter_funding(),
  () => m.companies_filter_employees(),
];

interface Props {
  sort: string;
  onSort: (sort: CompaniesSort) => void;
  view: ViewMode;
  onView: (view: ViewMode) => void;
}

/** Filter pills, sort menu and view toggle of the companies list. */
export function CompanyToolbar({ sort, onSort, view, onView }: Props) {
  const sortLabel = SORTS.find((s) => s.value === sort)?.label() ?? sort;
  return (
    <div className={styles.toolbar}>
      {PILLS.map((label) => (
        <Dropdown
          key={label()}
          label={label()}
          options={[{ value: "soon", label: m.shell_soon_tooltip(), soon: true }]}
          onChange={() => undefined}
          trigger={
            <button type="button" className={styles.pill}>
              {label()}
              <IconChevronDown size={14} />
            </button>
          }
        />
      ))}
      <span className={styles.toolbarGap} />
      <Dropdown
        align="end"
        label={m.network_sort_label()}
        value={sort}
        options={SORTS.map((s) => ({ value: s.value, label: s.label(), icon: s.icon }))}
        onChange={(value) => onSort(value as CompaniesSort)}
        trigger={
          <Button variant="secondary" size="sm" aria-label={`${m.network_sort_label()}: ${sortLabel}`}>
            <IconClock size={14} />
            {sortLabel}
            <IconChevronDown size={14} />
          </Button>
        }
      />
      <ViewToggle value={view} onChange={onView} />
    </div>
  );
}
