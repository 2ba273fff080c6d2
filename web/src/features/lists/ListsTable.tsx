import type { ListSummary, TeamAccount } from "@pylo/contract";
import { formatCount, m } from "../../messages";
import { Avatar, Badge, IconBuilding, IconUsers } from "../../ui";
import { useColumnFit, type ColumnSpec } from "../../kits/tables/columnFit";
import { FittedTable } from "../../kits/tables/FittedTable";
import { RowMenu } from "../../kits/tables/RowMenu";
import { KindBadge } from "./ListCards";
import { relativeAge, rowMenuOptions } from "./listsModel";
import styles from "./lists.module.css";

interface Props {
  lists: readonly ListSummary[];
  teams: readonly TeamAccount[];
  onOpen: (id: string) => void;
  onMenu: (list: ListSummary, value: string) => void;
}

function SharedCell({ list }: { list: ListSummary }) {
  if (list.sharedTeams.length === 0) return <>–</>;
  if (list.sharedWith.length === 0) {
    return <Badge tone="green">{list.sharedTeams.map((t) => t.name).join(", ")}</Badge>;
  }
  const more = list.sharedWith.length - 2;
  return (
    <span className={styles.avatars}>
      {list.sharedWith.slice(0, 2).map((name) => (
        <Avatar key={name} name={name} size={24} />
      ))}
      {more > 0 && <span className={styles.muted}>+{more}</span>}
    </span>
  );
}

// The age of the last change goes first: kind, size and sharing say what a list is.
const COLUMNS: ColumnSpec[] = [
  { key: "name", width: 180, rank: 0 },
  { key: "kind", width: 100, rank: 2 },
  { key: "size", width: 70, rank: 1 },
  { key: "updated", width: 120, rank: 4 },
  { key: "shared", width: 120, rank: 3 },
  { key: "actions", width: 48, rank: 0 },
];

export function ListsTable({ lists, teams, onOpen, onMenu }: Props) {
  const fit = useColumnFit(COLUMNS);
  const { shown } = fit;
  return (
    <>
      <FittedTable fit={fit} classes={{ scroll: styles.tableWrap, table: styles.table }}>
        <thead>
          <tr>
            <th>{m.lists_name()}</th>
            {shown.has("kind") && <th>{m.lists_col_type()}</th>}
            {shown.has("size") && <th className={styles.numeric}>{m.lists_col_size()}</th>}
            {shown.has("updated") && <th>{m.lists_col_updated()}</th>}
            {shown.has("shared") && <th>{m.lists_col_shared()}</th>}
            <th aria-label={m.lists_actions()} />
          </tr>
        </thead>
        <tbody>
          {lists.map((list) => (
            <tr key={list.id}>
              <td>
                <button type="button" className={styles.nameCell} onClick={() => onOpen(list.id)}>
                  <span className={styles.smallTile}>
                    {list.subjectType === "company" ? <IconBuilding size={14} /> : <IconUsers size={14} />}
                  </span>
                  <span className={styles.nameText}>
                    <span className={styles.cardName}>{list.name}</span>
                    {list.description && <span className={styles.oneLine}>{list.description}</span>}
                  </span>
                </button>
              </td>
              {shown.has("kind") && (
                <td>
                  <KindBadge kind={list.kind} />
                </td>
              )}
              {shown.has("size") && <td className={styles.numeric}>{formatCount(list.size)}</td>}
              {shown.has("updated") && <td className={styles.muted}>{relativeAge(list.updatedAt)}</td>}
              {shown.has("shared") && (
                <td>
                  <SharedCell list={list} />
                </td>
              )}
              <td className={styles.actionsCell}>
                <RowMenu
                  label={m.lists_actions_for({ name: list.name })}
                  className={styles.rowMenu}
                  options={() => rowMenuOptions(list, teams)}
                  onChange={(value) => onMenu(list, value)}
                >
                  ⋯
                </RowMenu>
              </td>
            </tr>
          ))}
        </tbody>
      </FittedTable>
      {lists.length === 0 && <p className={styles.empty}>{m.lists_empty()}</p>}
    </>
  );
}
