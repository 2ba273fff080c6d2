import type { ReactNode, RefObject } from "react";
import type { FittedColumn } from "./columnFit";
import tableStyles from "./tables.module.css";

interface Props {
  /** What `useColumnFit` answered for this table. */
  fit: {
    scrollRef: RefObject<HTMLDivElement | null>;
    ready: boolean;
    visible: readonly FittedColumn[];
    minWidth: number;
  };
  /** The table's own looks; the record tables' by default. */
  classes?: { scroll: string; table: string };
  children: ReactNode;
}

/**
 * A table whose columns fit its scroll box: the box the widths are measured on, the table at least
 * as wide as its columns, and the column widths, where the name column takes what is left.
 */
export function FittedTable({ fit, classes, children }: Props) {
  const { scroll, table } = classes ?? { scroll: tableStyles.tableScroll, table: tableStyles.table };
  return (
    <div ref={fit.scrollRef} className={scroll}>
      <table className={`${table} ${tableStyles.fitted}`} style={{ minWidth: fit.minWidth }}>
        <colgroup>
          {fit.visible.map((c) => (
            <col key={c.key} style={c.key === "name" ? undefined : { width: c.width }} />
          ))}
        </colgroup>
        {fit.ready && children}
      </table>
    </div>
  );
}
