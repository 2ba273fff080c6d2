import { useCallback, useLayoutEffect, useMemo, useRef, type ReactNode } from "react";
import { counted, m } from "../../messages";
import { type BadgeTone, Button } from "../../ui";
import { useColumnFit, type ColumnSpec } from "./columnFit";
import { FittedTable } from "./FittedTable";
import { SelectAllCell } from "./RowCheckbox";
import { CompanyRow } from "./CompanyRow";
import { useRowSelection, type Selection } from "./useRowSelection";
import styles from "./tables.module.css";

export interface CompanyTableRow {
  id: string;
  name: string;
  logoUrl?: string | null;
  origin?: "team" | "both";
  description?: string | null;
  website?: string | null;
  type?: { label: string; tone: BadgeTone } | null;
  stage?: { label: string; tone: BadgeTone } | null;
  industry?: string | null;
  hqCity?: string | null;
  lastActivity?: string | null;
  activityPeople?: readonly string[];
  /** What the user may do with the company; without it every row action is offered. */
  can?: { delete: boolean };
}

export type CompanyRowAction = "open" | "list" | "delete";

export interface CompanyTableProps {
  companies: readonly CompanyTableRow[];
  totalCount?: number;
  selected?: Selection;
  onSelectedChange?: (next: Set<string>) => void;
  onOpenCompany?: (id: string) => void;
  onRowAction?: (id: string, action: CompanyRowAction) => void;
  /** Off where rows offer no actions (grouped sections of a list). */
  showRowMenu?: boolean;
  expandedId?: string | null;
  onToggle?: (id: string) => void;
  expandedContent?: ReactNode;
  hasMore?: boolean;
  loadingMore?: boolean;
  onLoadMore?: () => void;
  footer?: ReactNode;
}

const NOTHING: Selection = new Set();

// Stage and type go first; the last activity drops its faces before the town goes.
const COLUMNS: ColumnSpec[] = [
  { key: "check", width: 40, rank: 0 },
  { key: "name", width: 200, rank: 0 },
  { key: "type", width: 110, rank: 6 },
  { key: "industry", width: 130, rank: 5 },
  { key: "hq", width: 130, rank: 3 },
  { key: "stage", width: 110, rank: 7 },
  { key: "last", width: 170, rank: 2, compact: { width: 120, rank: 4 } },
  { key: "actions", width: 84, rank: 0 },
];

// Whether a column has anything to show for a row.
const FILLED: Record<string, (row: CompanyTableRow) => boolean> = {
  type: (row) => Boolean(row.type),
  industry: (row) => Boolean(row.industry),
  hq: (row) => Boolean(row.hqCity),
  stage: (row) => Boolean(row.stage),
  last: (row) => Boolean(row.lastActivity) || (row.activityPeople?.length ?? 0) > 0,
};

/**
 * The columns for these rows: one empty on every row gives way before any that carries data, and
 * names with an origin badge ask for room to keep it on their line.
 */
export function companyColumns(rows: readonly CompanyTableRow[]): ColumnSpec[] {
  const badges = rows.some((row) => row.origin);
  return COLUMNS.map((spec) => {
    if (spec.key === "name") return badges ? { ...spec, width: 340 } : spec;
    const filled = FILLED[spec.key];
    if (!filled || rows.length === 0 || rows.some(filled)) return spec;
    return { key: spec.key, width: spec.width, rank: spec.rank + 10 };
  });
}

/** Companies as a table with an expandable people row; the selection is always the screen's. */
export function CompanyTable({
  companies,
  totalCount,
  selected,
  onSelectedChange,
  onOpenCompany,
  onRowAction,
  showRowMenu = true,
  expandedId,
  onToggle,
  expandedContent,
  hasMore,
  loadingMore,
  onLoadMore,
  footer,
}: CompanyTableProps) {
  const current = selected ?? NOTHING;
  const ids = useMemo(() => companies.map((c) => c.id), [companies]);
  const selection = useRowSelection({
    selected: current,
    orderedIds: ids,
    onSelectedChange: (next) => onSelectedChange?.(next),
  });
  // The screen's handlers change with every render of the screen; the rows get stable ones.
  const handlers = useRef({ onRowAction, onOpenCompany, onToggle });
  useLayoutEffect(() => {
    handlers.current = { onRowAction, onOpenCompany, onToggle };
  });
  const onAction = useCallback(
    (id: string, action: CompanyRowAction) => handlers.current.onRowAction?.(id, action),
    [],
  );
  const onOpen = useCallback((id: string) => handlers.current.onOpenCompany?.(id), []);
  const onExpand = useCallback((id: string) => handlers.current.onToggle?.(id), []);

  const columns = useMemo(() => companyColumns(companies), [companies]);
  const fit = useColumnFit(columns);
  // The rows compare their props: one string says which columns they show, and which compact.
  const layout = fit.visible.map((c) => (c.compact ? `compact:${c.key} ${c.key}` : c.key)).join(" ");
  const shown = useMemo(() => new Set(layout.split(" ")), [layout]);

  return (
    <div className={styles.tableCard}>
      {totalCount !== undefined && (
        <div className={styles.tableHeader}>{m.company_count_header(counted(totalCount))}</div>
      )}
      <FittedTable fit={fit}>
        <thead>
          <tr>
            <SelectAllCell selection={selection} />
            <th>{m.table_col_company()}</th>
            {shown.has("type") && <th>{m.table_col_type()}</th>}
            {shown.has("industry") && <th>{m.table_col_industry()}</th>}
            {shown.has("hq") && <th>{m.table_col_hq()}</th>}
            {shown.has("stage") && <th>{m.table_col_stage()}</th>}
            {shown.has("last") && <th>{m.table_col_last_activity()}</th>}
            <th className={styles.actionsCell}>
              <span className={styles.visuallyHidden}>{m.table_col_expand()}</span>
            </th>
          </tr>
        </thead>
        <tbody>
          {companies.map((row) => (
            <CompanyRow
              key={row.id}
              row={row}
              checked={current.has(row.id)}
              expanded={row.id === expandedId}
              expandedContent={row.id === expandedId ? expandedContent : null}
              columnCount={fit.visible.length}
              linkable={onOpenCompany !== undefined}
              withMenu={showRowMenu}
              shown={shown}
              notePointerEvent={selection.notePointerEvent}
              toggleRow={selection.toggleRow}
              onAction={onAction}
              onOpen={onOpen}
              onToggle={onExpand}
            />
          ))}
        </tbody>
      </FittedTable>
      {hasMore && (
        <div className={styles.loadMore}>
          <Button variant="secondary" size="sm" loading={loadingMore} onClick={onLoadMore}>
            {m.table_load_more()}
          </Button>
        </div>
      )}
      {footer}
    </div>
  );
}
