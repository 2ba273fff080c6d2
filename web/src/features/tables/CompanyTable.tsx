import { Fragment, type ReactNode } from "react";
import { counted, m } from "../../messages";
import { Badge, type BadgeTone, Button, Checkbox, CompanyLogo, Dropdown, IconChevronDown, PlainAvatar } from "../../ui";
import { useColumnFit, type ColumnSpec } from "./columnFit";
import { FittedColGroup } from "./FittedColGroup";
import { OriginBadge } from "./PeopleTable";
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
  const selection = useRowSelection({
    selected: current,
    orderedIds: companies.map((c) => c.id),
    onSelectedChange: (next) => onSelectedChange?.(next),
  });
  const badge = (value?: { label: string; tone: BadgeTone } | null) =>
    value ? <Badge tone={value.tone}>{value.label}</Badge> : "–";
  const { scrollRef, visible, shown, minWidth } = useColumnFit(COLUMNS);
  const lastCompact = visible.some((c) => c.key === "last" && c.compact);

  return (
    <div className={styles.tableCard}>
      {totalCount !== undefined && (
        <div className={styles.tableHeader}>{m.company_count_header(counted(totalCount))}</div>
      )}
      <div ref={scrollRef} className={styles.tableScroll}>
        <table className={`${styles.table} ${styles.fitted}`} style={{ minWidth }}>
          <FittedColGroup columns={visible} flexible="name" />
          <thead>
            <tr>
              <th className={styles.checkCell}>
                <Checkbox
                  aria-label={m.table_select_all()}
                  checked={selection.allSelected}
                  onCheckedChange={selection.setAllVisible}
                />
              </th>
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
            {companies.map((row) => {
              const expanded = row.id === expandedId;
              return (
                <Fragment key={row.id}>
                  <tr>
                    <td className={styles.checkCell}>
                      <Checkbox
                        aria-label={m.table_select_row({ name: row.name })}
                        checked={current.has(row.id)}
                        onClick={selection.notePointerEvent}
                        onCheckedChange={(checked) => selection.toggleRow(row.id, checked)}
                      />
                    </td>
                    <td>
                      <div className={styles.nameCell}>
                        <CompanyLogo name={row.name} logoUrl={row.logoUrl} size={32} />
                        <div className={styles.nameText}>
                          <div className={styles.nameLine}>
                            {onOpenCompany ? (
                              <a
                                href={`/companies/${row.id}`}
                                className={styles.nameLink}
                                onClick={(event) => {
                                  if (event.metaKey || event.ctrlKey || event.shiftKey) return;
                                  event.preventDefault();
                                  onOpenCompany(row.id);
                                }}
                              >
                                {row.name}
                              </a>
                            ) : (
                              <span className={styles.name}>{row.name}</span>
                            )}
                            <OriginBadge origin={row.origin} />
                          </div>
                          <div className={styles.companyDescription}>{row.description || row.website || "—"}</div>
                        </div>
                      </div>
                    </td>
                    {shown.has("type") && <td>{badge(row.type)}</td>}
                    {shown.has("industry") && <td className={styles.clip}>{row.industry || "–"}</td>}
                    {shown.has("hq") && <td className={styles.clip}>{row.hqCity || "–"}</td>}
                    {shown.has("stage") && <td>{badge(row.stage)}</td>}
                    {shown.has("last") && (
                      <td className={styles.clip}>
                        <span className={styles.sources}>
                          {row.lastActivity || "–"}
                          {!lastCompact && row.activityPeople?.length ? (
                            <span className={styles.avatarStack}>
                              {row.activityPeople.slice(0, 3).map((name) => (
                                <PlainAvatar key={name} name={name} size={24} />
                              ))}
                            </span>
                          ) : null}
                        </span>
                      </td>
                    )}
                    <td className={styles.actionsCell}>
                      <span className={styles.lastCell}>
                        <button
                          type="button"
                          className={styles.expandButton}
                          aria-expanded={expanded}
                          aria-label={
                            expanded
                              ? m.table_company_hide_people({ name: row.name })
                              : m.table_company_show_people({ name: row.name })
                          }
                          onClick={() => onToggle?.(row.id)}
                        >
                          <IconChevronDown size={16} />
                        </button>
                        {showRowMenu && (
                          <Dropdown
                            align="end"
                            options={[
                              { value: "open", label: m.table_action_open() },
                              { value: "list", label: m.toast_add_to_list() },
                              { value: "delete", label: m.people_delete() },
                            ]}
                            onChange={(value) => onRowAction?.(row.id, value as CompanyRowAction)}
                            trigger={
                              <button
                                type="button"
                                className={styles.rowMenu}
                                aria-label={m.people_row_actions_aria({ name: row.name })}
                              >
                                ⋯
                              </button>
                            }
                          />
                        )}
                      </span>
                    </td>
                  </tr>
                  {expanded && (
                    <tr>
                      <td colSpan={visible.length}>{expandedContent}</td>
                    </tr>
                  )}
                </Fragment>
              );
            })}
          </tbody>
        </table>
      </div>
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
