import type { FittedColumn } from "./columnFit";

/** The widths of the fitted columns; the `flexible` one takes what is left. */
export function FittedColGroup({ columns, flexible }: { columns: readonly FittedColumn[]; flexible: string }) {
  return (
    <colgroup>
      {columns.map((c) => (
        <col key={c.key} style={c.key === flexible ? undefined : { width: c.width }} />
      ))}
    </colgroup>
  );
}
