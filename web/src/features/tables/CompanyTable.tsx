import { Fragment, type ReactNode } from "react";
import { counted, m } from "../../messages";
import { Badge, type BadgeTone, Button, Checkbox, CompanyLogo, Dropdown, IconChevronDown, PlainAvatar } from "../../ui";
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

const COLUMN_COUNT = 8;
const NOTHING: Selection = new Set();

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

  return (
    <div className={styles.tableCard}>
      {totalCount !== undefined && (
        <div className={styles.tableHeader}>{m.company_count_header(counted(totalCount))}</div>
      )}
      <div className={styles.tableScroll}>
        <table className={styles.table}>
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
              <th>{m.table_col_type()}</th>
              <th>{m.table_col_industry()}</th>
              <th>{m.table_col_hq()}</th>
              <th>{m.table_col_stage()}</th>
              <th>{m.table_col_last_activity()}</th>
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
                    <td>{badge(row.type)}</td>
                    <td>{row.industry || "–"}</td>
                    <td>{row.hqCity || "–"}</td>
                    <td>{badge(row.stage)}</td>
                    <td>
                      <span className={styles.sources}>
                        {row.lastActivity || "–"}
                        {row.activityPeople?.length ? (
                          <span className={styles.avatarStack}>
                            {row.activityPeople.slice(0, 3).map((name) => (
                              <PlainAvatar key={name} name={name} size={24} />
                            ))}
                          </span>
                        ) : null}
                      </span>
                    </td>
                    <td>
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
                      <td colSpan={COLUMN_COUNT}>{expandedContent}</td>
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
