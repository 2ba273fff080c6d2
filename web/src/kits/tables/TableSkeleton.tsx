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
          {Array.from({ length: rows }, (_, r) => (
            <tr key={r}>
              {withCheckbox && (
                <td className={styles.checkCell}>
                  <span className={`${styles.skeletonBar} ${styles.skeletonBox}`} />
                </td>
              )}
              {columns.map((c, col) =>
                col === 0 && withAvatar ? (
                  <td key={c}>
                    <span className={styles.skeletonName}>
                      <span className={`${styles.skeletonBar} ${styles.skeletonCircle}`} />
                      <span className={styles.skeletonStack}>
                        <span className={styles.skeletonBar} style={{ width: "60%" }} />
                        <span className={`${styles.skeletonBar} ${styles.skeletonThin}`} style={{ width: "40%" }} />
                      </span>
                    </span>
                  </td>
                ) : (
                  <td key={c}>
                    <span className={styles.skeletonBar} style={{ width: `${skeletonBarWidth(r, col)}%` }} />
                  </td>
                ),
              )}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
