import {
  Fragment,
  memo,
  useCallback,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
  type Ref,
} from "react";
import { useColumnFit, type ColumnSpec } from "./columnFit";
import { FittedTable } from "./FittedTable";
import { counted, formatDate, m } from "../../messages";
import { Avatar, Badge, type BadgeTone, Dropdown, type DropdownOption, IconLock, ScoreRing } from "../../ui";
import { SelectAllCell, SelectRowCell } from "./RowCheckbox";
import { RowMenu } from "./RowMenu";
import { RowNameLink } from "./RowNameLink";
import { SourceAvatar, sourceName, type TableSource } from "./SourceAvatar";
import { useRowSelection, type Selection } from "./useRowSelection";
import styles from "./tables.module.css";

/** What a table cell without a value shows, the same mark in every table. */
export const EMPTY_CELL = "–";

export interface PeopleTableRow {
  id: string;
  displayName: string;
  imageUrl?: string | null;
  subtitle?: string | null;
  primaryEmail?: string | null;
  /** Visible only through a shared list. */
  restricted?: boolean;
  origin?: "team" | "both";
  sources?: readonly TableSource[];
  company?: string | null;
  location?: string | null;
  lastInteractionAt?: Date | string | null;
  score?: number | null;
  custom?: Record<string, string>;
  tags?: readonly { label: string; tone: BadgeTone }[];
  /** "Löschen" in the row menu: whatever deleting means where the table stands. */
  canDelete?: boolean;
  /** Turning the contact into a company gives the card up; where absent, as `canDelete`. */
  canMakeCompany?: boolean;
}

export interface ExtraColumn {
  key: string;
  label: string;
  numeric?: boolean;
}

export interface SortState {
  field: string;
  direction: "asc" | "desc";
}

export type PeopleRowAction = "open" | "tag" | "merge" | "make_company" | "delete";
export type ColumnAction = "sort_asc" | "sort_desc" | "sort_none" | "remove";

export interface PeopleTableProps {
  people: readonly PeopleTableRow[];
  totalCount?: number;
  selected?: Selection;
  onSelectedChange?: (next: Set<string>) => void;
  onRowAction?: (id: string, action: PeopleRowAction) => void;
  onOpenPerson?: (id: string) => void;
  showCompany?: boolean;
  showSources?: boolean;
  showTags?: boolean;
  highlightedId?: string;
  footer?: ReactNode;
  /** Said under the headings when there are no rows (a screen whose own text says it leaves this out). */
  emptyText?: string;
  extraColumns?: readonly ExtraColumn[];
  sort?: SortState | null;
  onColumnAction?: (key: string, action: ColumnAction) => void;
  addColumnSlot?: ReactNode;
  /** Off where rows offer no actions (grouped sections of a list). */
  showRowMenu?: boolean;
  renderExtraCell?: (row: PeopleTableRow, key: string) => ReactNode;
  /** Rows of another page are on their way: the rows on show are the old ones. */
  busy?: boolean;
  /** The first rows are on their way: the laid-out table says so in a still row, to be filled in place. */
  loading?: boolean;
  ref?: Ref<HTMLDivElement>;
}

function rowActions(row: PeopleTableRow): DropdownOption[] {
  const options: DropdownOption[] = [
    { value: "open", label: m.table_action_open() },
    { value: "tag", label: m.table_action_tag(), soon: true },
    { value: "merge", label: m.table_action_merge(), soon: true },
  ];
  if ((row.canMakeCompany ?? row.canDelete) !== false) {
    options.push({ value: "make_company", label: m.table_action_make_company() });
  }
  if (row.canDelete !== false) options.push({ value: "delete", label: m.people_delete() });
  return options;
}

export function OriginBadge({ origin }: { origin?: "team" | "both" }) {
  if (origin === "team") return <Badge tone="teal">{m.people_origin_team()}</Badge>;
  if (origin === "both") return <Badge tone="blue">{m.people_origin_also_team()}</Badge>;
  return null;
}

function Sources({ sources, compact }: { sources?: readonly TableSource[]; compact: boolean }) {
  if (!sources?.length) return <>{EMPTY_CELL}</>;
  return (
    <span className={styles.sources} title={sources.map(sourceName).join(", ")}>
      <span className={styles.avatarStack}>
        {sources.slice(0, 2).map((s) => (
          <SourceAvatar key={s.userId} source={s} />
        ))}
      </span>
      {!compact && (
        <span className={styles.sourceText}>
          {sourceName(sources[0]!)}
          {sources.length > 1 ? ` +${sources.length - 1}` : ""}
        </span>
      )}
    </span>
  );
}

function ColumnHeader({
  column,
  sort,
  onColumnAction,
}: {
  column: ExtraColumn;
  sort?: SortState | null;
  onColumnAction?: PeopleTableProps["onColumnAction"];
}) {
  const sorted = sort?.field === column.key ? sort.direction : undefined;
  const ariaSort = sorted === "asc" ? "ascending" : sorted === "desc" ? "descending" : undefined;
  const className = column.numeric ? styles.numeric : undefined;
  if (!onColumnAction) {
    return (
      <th className={className} aria-sort={ariaSort}>
        {column.label}
      </th>
    );
  }
  const options: DropdownOption[] = [
    { value: "sort_asc", label: m.table_sort_asc() },
    { value: "sort_desc", label: m.table_sort_desc() },
    ...(sorted ? [{ value: "sort_none", label: m.table_sort_none() }] : []),
    { value: "remove", label: m.table_column_hide() },
  ];
  return (
    <th className={className} aria-sort={ariaSort}>
      <Dropdown
        align="start"
        options={options}
        onChange={(value) => onColumnAction(column.key, value as ColumnAction)}
        trigger={
          <button
            type="button"
            className={styles.columnButton}
            aria-label={m.table_column_options({ label: column.label })}
          >
            {column.label}
            {sorted === "asc" && <span aria-hidden="true"> ↑</span>}
            {sorted === "desc" && <span aria-hidden="true"> ↓</span>}
            <span aria-hidden="true" className={styles.caret}>
              ▾
            </span>
          </button>
        }
      />
    </th>
  );
}

/** A person's subtitle: a narrow box breaks its line only between its parts, and cuts a part too long for it. */
export function Subtitle({ text }: { text: string }) {
  return (
    <div className={styles.subtitle}>
      {text.split(/(?<= ·) /).map((part, index) => (
        <Fragment key={index}>
          {index > 0 && " "}
          <span>{part}</span>
        </Fragment>
      ))}
    </div>
  );
}

const NO_COLUMNS: readonly ExtraColumn[] = [];

/** The table's columns in order; the name column takes what the others leave (at least its width). */
function peopleColumns({
  showSources,
  showCompany,
  showTags,
  extraColumns,
  withAddColumn,
}: {
  showSources: boolean;
  showCompany: boolean;
  showTags: boolean;
  extraColumns: readonly ExtraColumn[];
  withAddColumn: boolean;
}): ColumnSpec[] {
  const columns: (ColumnSpec | false)[] = [
    { key: "check", width: 40, rank: 0 },
    { key: "name", width: 200, rank: 0 },
    showSources && { key: "sources", width: 136, rank: 3, compact: { width: 72, rank: 6 } },
    showCompany && { key: "company", width: 168, rank: 4 },
    { key: "location", width: 112, rank: 7 },
    { key: "last", width: 112, rank: 1 },
    { key: "relationship", width: 110, rank: 2 },
    // Columns the user added stay: past the box the table scrolls, the row menu stays in sight.
    ...extraColumns.map((c) => ({ key: `extra:${c.key}`, width: 140, rank: 0 })),
    showTags && { key: "tags", width: 128, rank: 5 },
    withAddColumn && { key: "add", width: 52, rank: 0 },
    { key: "actions", width: 48, rank: 0 },
  ];
  return columns.filter((c): c is ColumnSpec => c !== false);
}

interface PeopleRowProps {
  row: PeopleTableRow;
  checked: boolean;
  highlighted: boolean;
  linkable: boolean;
  withMenu: boolean;
  /** The keys of the columns on show, and `compact:<key>` for those in their compact form. */
  shown: ReadonlySet<string>;
  extraColumns: readonly ExtraColumn[];
  renderExtraCell?: PeopleTableProps["renderExtraCell"];
  notePointerEvent: (event: { shiftKey: boolean }) => void;
  toggleRow: (id: string, checked: boolean) => void;
  onAction: (id: string, action: PeopleRowAction) => void;
  onOpen: (id: string) => void;
}

// Rows render again only when their own props change: a tick or a new total leaves the others alone.
const PeopleRow = memo(function PeopleRow({
  row,
  checked,
  highlighted,
  linkable,
  withMenu,
  shown,
  extraColumns,
  renderExtraCell,
  notePointerEvent,
  toggleRow,
  onAction,
  onOpen,
}: PeopleRowProps) {
  return (
    <tr className={highlighted ? styles.highlighted : undefined}>
      <SelectRowCell
        id={row.id}
        name={row.displayName}
        checked={checked}
        notePointerEvent={notePointerEvent}
        toggleRow={toggleRow}
      />
      <td>
        <div className={styles.nameCell}>
          <Avatar name={row.displayName} src={row.imageUrl} size={32} lightbox />
          <div className={styles.nameText}>
            <div className={styles.nameLine}>
              <RowNameLink
                href={`/personen/${row.id}`}
                label={row.displayName}
                linkable={linkable}
                onOpen={() => onOpen(row.id)}
              />
              {row.restricted && (
                <span className={styles.lock} title={m.table_restricted_hint()} aria-label={m.table_restricted_hint()}>
                  <IconLock size={12} />
                </span>
              )}
              <OriginBadge origin={row.origin} />
            </div>
            <Subtitle text={row.subtitle || row.primaryEmail || EMPTY_CELL} />
          </div>
        </div>
      </td>
      {shown.has("sources") && (
        <td>
          <Sources sources={row.sources} compact={shown.has("compact:sources")} />
        </td>
      )}
      {shown.has("company") && <td className={styles.clip}>{row.company || EMPTY_CELL}</td>}
      {shown.has("location") && <td>{row.location || EMPTY_CELL}</td>}
      {shown.has("last") && (
        <td className={styles.nowrap}>
          {row.lastInteractionAt ? formatDate(row.lastInteractionAt) || EMPTY_CELL : EMPTY_CELL}
        </td>
      )}
      {shown.has("relationship") && (
        <td>
          <ScoreRing score={row.score ?? null} />
        </td>
      )}
      {extraColumns.map((c) => (
        <td key={c.key} className={c.numeric ? styles.numeric : styles.clip}>
          {renderExtraCell ? renderExtraCell(row, c.key) : (row.custom?.[c.key] ?? EMPTY_CELL)}
        </td>
      ))}
      {shown.has("tags") && (
        <td>
          <span className={styles.tags}>
            {row.tags?.map((t) => (
              <Badge key={t.label} tone={t.tone}>
                {t.label}
              </Badge>
            ))}
          </span>
        </td>
      )}
      {shown.has("add") && <td />}
      <td className={styles.actionsCell}>
        {withMenu && (
          <RowMenu
            label={m.people_row_actions_aria({ name: row.displayName })}
            className={styles.rowMenu}
            options={() => rowActions(row)}
            onChange={(value) => onAction(row.id, value as PeopleRowAction)}
          >
            ⋯
          </RowMenu>
        )}
      </td>
    </tr>
  );
});

/** The people of a screen as a table; it only shows rows and reports clicks. */
export function PeopleTable({
  people,
  totalCount,
  selected,
  onSelectedChange,
  onRowAction,
  onOpenPerson,
  showCompany = false,
  showSources = false,
  showTags = true,
  highlightedId,
  footer,
  emptyText,
  extraColumns = NO_COLUMNS,
  sort,
  onColumnAction,
  addColumnSlot,
  showRowMenu = true,
  renderExtraCell,
  busy = false,
  loading = false,
  ref,
}: PeopleTableProps) {
  const [ownSelection, setOwnSelection] = useState<Set<string>>(() => new Set());
  const current = selected ?? ownSelection;
  const change = (next: Set<string>) => {
    if (!selected) setOwnSelection(next);
    onSelectedChange?.(next);
  };
  const ids = useMemo(() => people.map((p) => p.id), [people]);
  const selection = useRowSelection({ selected: current, orderedIds: ids, onSelectedChange: change });

  // The screen's handlers change with every render of the screen; the rows get stable ones.
  const handlers = useRef({ onRowAction, onOpenPerson });
  useLayoutEffect(() => {
    handlers.current = { onRowAction, onOpenPerson };
  });
  const onAction = useCallback((id: string, action: PeopleRowAction) => handlers.current.onRowAction?.(id, action), []);
  const onOpen = useCallback((id: string) => handlers.current.onOpenPerson?.(id), []);

  const fit = useColumnFit(
    peopleColumns({ showSources, showCompany, showTags, extraColumns, withAddColumn: addColumnSlot != null }),
  );
  // The rows compare their props: one string says which columns they show, and which compact.
  const layout = fit.visible.map((c) => (c.compact ? `compact:${c.key} ${c.key}` : c.key)).join(" ");
  const shown = useMemo(() => new Set(layout.split(" ")), [layout]);

  return (
    <div ref={ref} className={styles.tableCard} aria-busy={busy || loading || undefined}>
      {totalCount !== undefined && <div className={styles.tableHeader}>{m.people_count(counted(totalCount))}</div>}
      <FittedTable fit={fit}>
        <thead>
          <tr>
            <SelectAllCell selection={selection} />
            <th>{m.table_col_name()}</th>
            {shown.has("sources") && <th>{m.table_col_sources()}</th>}
            {shown.has("company") && <th>{m.table_col_company_role()}</th>}
            {shown.has("location") && <th>{m.table_col_location()}</th>}
            {shown.has("last") && <th>{m.table_col_last()}</th>}
            {shown.has("relationship") && <th>{m.table_col_relationship()}</th>}
            {extraColumns.map((c) => (
              <ColumnHeader key={c.key} column={c} sort={sort} onColumnAction={onColumnAction} />
            ))}
            {shown.has("tags") && <th>{m.table_col_tags()}</th>}
            {addColumnSlot != null && <th className={styles.addColumnCell}>{addColumnSlot}</th>}
            <th className={styles.actionsCell}>
              <span className={styles.visuallyHidden}>{m.people_actions()}</span>
            </th>
          </tr>
        </thead>
        <tbody>
          {loading && people.length === 0 && (
            <tr>
              <td colSpan={fit.visible.length} className={styles.loadingCell}>
                {m.table_loading()}
              </td>
            </tr>
          )}
          {people.map((row) => (
            <PeopleRow
              key={row.id}
              row={row}
              checked={current.has(row.id)}
              highlighted={row.id === highlightedId}
              linkable={onOpenPerson !== undefined}
              withMenu={showRowMenu}
              shown={shown}
              extraColumns={extraColumns}
              renderExtraCell={renderExtraCell}
              notePointerEvent={selection.notePointerEvent}
              toggleRow={selection.toggleRow}
              onAction={onAction}
              onOpen={onOpen}
            />
          ))}
        </tbody>
      </FittedTable>
      {people.length === 0 && emptyText && <p className={styles.emptyText}>{emptyText}</p>}
      {footer}
    </div>
  );
}
