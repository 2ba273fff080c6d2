import { m } from "../../messages";
import styles from "./tables.module.css";

export interface TableSkeletonProps {
  columns: readonly string[];
  rows?: number;
  withAvatar?: boolean;
  withCheckbox?: boolean;
}

/** Bar widths repeat every four cells along rows and columns. */
export const skeletonBarWidth = (row: number, column: number) => 45 + ((row + column) % 4) * 12;

export function TableSkeleton({ columns, rows = 8, withAvatar = true, withCheckbox = false }: TableSkeletonProps) {
  const cells: SkeletonCellKind[] = [
    ...(withCheckbox ? ["check" as const] : []),
    ...columns.map((_, col) => (col === 0 && withAvatar ? ("name" as const) : ("bar" as const))),
  ];
  return (
    <div className={styles.tableCard} aria-busy="true" aria-live="polite" aria-label={m.table_loading()}>
      <table className={styles.table}>
        <thead>
          <tr>
            {withCheckbox && <th className={styles.checkCell} />}
            {columns.map((c) => (
              <th key={c}>{c}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          <SkeletonRows cells={cells} rows={rows} />
        </tbody>
      </table>
    </div>
  );
}

/** What a skeleton cell stands in for: a row's checkbox, a name with its avatar, a value, or nothing. */
export type SkeletonCellKind = "check" | "name" | "bar" | "empty";

/** Rows of grey bars standing in for rows still on their way, one cell per entry of `cells`. */
export function SkeletonRows({ cells, rows = 8 }: { cells: readonly SkeletonCellKind[]; rows?: number }) {
  return Array.from({ length: rows }, (_, r) => (
    <tr key={r}>
      {cells.map((kind, col) => (
        <SkeletonCell key={col} kind={kind} width={skeletonBarWidth(r, col - (cells[0] === "check" ? 1 : 0))} />
      ))}
    </tr>
  ));
}

function SkeletonCell({ kind, width }: { kind: SkeletonCellKind; width: number }) {
  if (kind === "check") {
    return (
      <td className={styles.checkCell}>
        <span className={`${styles.skeletonBar} ${styles.skeletonBox}`} />
      </td>
    );
  }
  if (kind === "name") {
    return (
      <td>
        <span className={styles.skeletonName}>
          <span className={`${styles.skeletonBar} ${styles.skeletonCircle}`} />
          <span className={styles.skeletonStack}>
            <span className={styles.skeletonBar} style={{ width: "60%" }} />
            <span className={`${styles.skeletonBar} ${styles.skeletonThin}`} style={{ width: "40%" }} />
          </span>
        </span>
      </td>
    );
  }
  if (kind === "empty") return <td />;
  return (
    <td>
      <span className={styles.skeletonBar} style={{ width: `${width}%` }} />
    </td>
  );
}
