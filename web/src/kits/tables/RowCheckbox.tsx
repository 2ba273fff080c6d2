import type { KeyboardEvent, MouseEvent } from "react";
import { m } from "../../messages";
import { Checkbox, checkboxStyles as box, IconCheck } from "../../ui";
import styles from "./tables.module.css";
import type { RowSelection } from "./useRowSelection";

export interface RowCheckboxProps {
  /** The box's accessible name (a row has no visible label). */
  label: string;
  checked: boolean;
  /** The box's new state and the click, from which the tables read Shift. */
  onToggle: (checked: boolean, event: MouseEvent<HTMLButtonElement>) => void;
}

// Check boxes, as the Enter key does not tick them.
const ignoreEnter = (event: KeyboardEvent) => {
  if (event.key === "Enter") event.preventDefault();
};

/**
 * The check box of a table row: the kit's check box in look, name and keys (a button with the
 * check-box role; Space and a click tick it), without the primitive's per-box state and effects,
 * which fifty rows pay for on every page.
 */
export function RowCheckbox({ label, checked, onToggle }: RowCheckboxProps) {
  const state = checked ? "checked" : "unchecked";
  return (
    <span className={box.root}>
      <button
        type="button"
        role="checkbox"
        aria-checked={checked}
        aria-label={label}
        data-state={state}
        className={box.box}
        onKeyDown={ignoreEnter}
        onClick={(event) => onToggle(!checked, event)}
      >
        {checked && (
          <span data-state={state} className={box.indicator} style={{ pointerEvents: "none" }}>
            <IconCheck size={12} />
          </span>
        )}
      </button>
    </span>
  );
}

/** The first cell of a row: its box, which notes Shift for range selection before it ticks the row. */
export function SelectRowCell({
  id,
  name,
  checked,
  notePointerEvent,
  toggleRow,
}: { id: string; name: string; checked: boolean } & Pick<RowSelection, "notePointerEvent" | "toggleRow">) {
  return (
    <td className={styles.checkCell}>
      <RowCheckbox
        label={m.table_select_row({ name })}
        checked={checked}
        onToggle={(next, event) => {
          notePointerEvent(event);
          toggleRow(id, next);
        }}
      />
    </td>
  );
}

/** The header cell whose box selects or clears every row shown. */
export function SelectAllCell({ selection }: { selection: Pick<RowSelection, "allSelected" | "setAllVisible"> }) {
  return (
    <th className={styles.checkCell}>
      <Checkbox
        aria-label={m.table_select_all()}
        checked={selection.allSelected}
        onCheckedChange={selection.setAllVisible}
      />
    </th>
  );
}
