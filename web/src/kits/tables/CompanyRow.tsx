import { memo, type ReactNode } from "react";
import { m } from "../../messages";
import { Badge, type BadgeTone, CompanyLogo, type DropdownOption, IconChevronDown, PlainAvatar } from "../../ui";
import type { CompanyRowAction, CompanyTableRow } from "./CompanyTable";
import { EMPTY_CELL, OriginBadge } from "./PeopleTable";
import { SelectRowCell } from "./RowCheckbox";
import { RowMenu } from "./RowMenu";
import { RowNameLink } from "./RowNameLink";
import styles from "./tables.module.css";

const badge = (value?: { label: string; tone: BadgeTone } | null) =>
  value ? <Badge tone={value.tone}>{value.label}</Badge> : EMPTY_CELL;

const rowActions = (deletable: boolean): DropdownOption[] => [
  { value: "open", label: m.table_action_open() },
  { value: "list", label: m.toast_add_to_list() },
  ...(deletable ? [{ value: "delete", label: m.people_delete() }] : []),
];

interface CompanyRowProps {
  row: CompanyTableRow;
  checked: boolean;
  expanded: boolean;
  expandedContent: ReactNode;
  columnCount: number;
  linkable: boolean;
  withMenu: boolean;
  /** The keys of the columns on show, and `compact:<key>` for those in their compact form. */
  shown: ReadonlySet<string>;
  notePointerEvent: (event: { shiftKey: boolean }) => void;
  toggleRow: (id: string, checked: boolean) => void;
  onAction: (id: string, action: CompanyRowAction) => void;
  onOpen: (id: string) => void;
  onToggle: (id: string) => void;
}

// Rows render again only when their own props change: a new total or panel leaves the others alone.
export const CompanyRow = memo(function CompanyRow({
  row,
  checked,
  expanded,
  expandedContent,
  columnCount,
  linkable,
  withMenu,
  shown,
  notePointerEvent,
  toggleRow,
  onAction,
  onOpen,
  onToggle,
}: CompanyRowProps) {
  return (
    <>
      <tr>
        <SelectRowCell
          id={row.id}
          name={row.name}
          checked={checked}
          notePointerEvent={notePointerEvent}
          toggleRow={toggleRow}
        />
        <td>
          <div className={styles.nameCell}>
            <CompanyLogo name={row.name} logoUrl={row.logoUrl} size={32} />
            <div className={styles.nameText}>
              <div className={styles.nameLine}>
                <RowNameLink
                  href={`/companies/${row.id}`}
                  label={row.name}
                  linkable={linkable}
                  onOpen={() => onOpen(row.id)}
                />
                <OriginBadge origin={row.origin} />
              </div>
              <div className={styles.companyDescription}>{row.description || row.website || EMPTY_CELL}</div>
            </div>
          </div>
        </td>
        {shown.has("type") && <td>{badge(row.type)}</td>}
        {shown.has("industry") && <td className={styles.clip}>{row.industry || EMPTY_CELL}</td>}
        {shown.has("hq") && <td className={styles.clip}>{row.hqCity || EMPTY_CELL}</td>}
        {shown.has("stage") && <td>{badge(row.stage)}</td>}
        {shown.has("last") && (
          <td className={styles.clip}>
            <span className={styles.sources}>
              {row.lastActivity || EMPTY_CELL}
              {!shown.has("compact:last") && row.activityPeople?.length ? (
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
              onClick={() => onToggle(row.id)}
            >
              <IconChevronDown size={16} />
            </button>
            {withMenu && (
              <RowMenu
                label={m.people_row_actions_aria({ name: row.name })}
                className={styles.rowMenu}
                options={() => rowActions(row.can?.delete ?? true)}
                onChange={(value) => onAction(row.id, value as CompanyRowAction)}
              >
                ⋯
              </RowMenu>
            )}
          </span>
        </td>
      </tr>
      {expanded && (
        <tr>
          <td colSpan={columnCount}>{expandedContent}</td>
        </tr>
      )}
    </>
  );
});
