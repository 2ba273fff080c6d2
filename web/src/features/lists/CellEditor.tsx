import { useRef, useState } from "react";
import type { CustomFieldEntry } from "@pylo/contract";
import { editableNumber, m, numberProblem, readTypedNumber } from "../../messages";
import { toast } from "../../kits/feedback/toast";
import { IconCheck } from "../../ui";
import { usePopover } from "../../kits/filters/usePopover";
import { EMPTY_CELL } from "../../kits/tables/PeopleTable";
import styles from "./board.module.css";

type Raw = string | number | string[] | null | undefined;
type Value = string | number | null;

interface Props {
  field: CustomFieldEntry;
  raw: Raw;
  display: string | null;
  /** A value change is running: the cell does not open meanwhile. */
  busy: boolean;
  onSave: (value: Value) => void;
}

/** The text a cell's input starts from: a number as the user's language writes it. */
export function cellEditText(dataType: CustomFieldEntry["dataType"], raw: Raw): string {
  if (dataType === "number" && typeof raw === "number") return editableNumber(raw);
  return raw == null ? "" : String(raw);
}

/**
 * What typed text saves: null when nothing changed, an error when a number attribute gets text it
 * cannot read as a number (nothing is saved then), otherwise the value (null when emptied).
 */
export function committedValue(
  field: Pick<CustomFieldEntry, "dataType" | "label">,
  raw: Raw,
  text: string,
): { value: Value } | { error: string } | null {
  const trimmed = text.trim();
  if (trimmed === cellEditText(field.dataType, raw)) return null;
  if (!trimmed) return { value: null };
  if (field.dataType !== "number") return { value: trimmed };
  const reading = readTypedNumber(trimmed);
  if (!("value" in reading)) return { error: numberProblem(reading.problem, field.label) };
  return reading.value === raw ? null : reading;
}

/** A custom attribute's value in a table cell, edited in place. */
export function CellEditor({ field, raw, display, busy, onSave }: Props) {
  // The option list closes on a press outside; the input commits when it loses the focus.
  const list = usePopover<HTMLDivElement>();
  const [typing, setTyping] = useState(false);
  const options = field.dataType === "select" || field.dataType === "status";
  const choose = (value: Value | undefined) => {
    list.setOpen(false);
    if (value !== undefined) onSave(value);
  };

  if (typing) {
    return (
      <CellInput
        field={field}
        raw={raw}
        onDone={(value) => {
          setTyping(false);
          if (value !== undefined) onSave(value);
        }}
      />
    );
  }
  return (
    <div className={styles.cellEditor} ref={list.root}>
      <button
        type="button"
        className={styles.cellButton}
        aria-label={m.attr_edit_value()}
        aria-expanded={options ? list.open : undefined}
        title={display ?? undefined}
        onClick={() => {
          if (busy) return;
          if (options) list.setOpen(!list.open);
          else setTyping(true);
        }}
      >
        {display ?? EMPTY_CELL}
      </button>
      {list.open && (
        <div className={styles.optionList} role="listbox" aria-label={field.label}>
          {field.options
            .filter((o) => o.archivedAt === null || o.id === raw)
            .map((o) => (
              <button
                key={o.id}
                type="button"
                role="option"
                aria-selected={o.id === raw}
                className={styles.option}
                onClick={() => choose(o.id === raw ? undefined : o.id)}
              >
                <span className={styles.optionCheck}>{o.id === raw && <IconCheck size={12} />}</span>
                {o.label}
              </button>
            ))}
          {raw != null && (
            <button type="button" className={styles.option} onClick={() => choose(null)}>
              <span className={styles.optionCheck} />
              {m.attr_clear()}
            </button>
          )}
        </div>
      )}
    </div>
  );
}

interface InputProps {
  field: CustomFieldEntry;
  raw: Raw;
  /** Called once: with the value to save, or undefined for nothing. */
  onDone: (value: Value | undefined) => void;
}

function CellInput({ field, raw, onDone }: InputProps) {
  const [text, setText] = useState(() => cellEditText(field.dataType, raw));
  const done = useRef(false);
  const finish = (value: Value | undefined) => {
    if (done.current) return;
    done.current = true;
    onDone(value);
  };
  // Text that is no number stays in the input after Enter, to be corrected; leaving drops it.
  const commit = (leaving: boolean) => {
    const result = committedValue(field, raw, text);
    if (result && "error" in result) {
      toast.error(result.error);
      if (leaving) finish(undefined);
    } else finish(result?.value);
  };
  return (
    <input
      className={styles.cellInput}
      aria-label={field.label}
      autoFocus
      type={field.dataType === "date" ? "date" : "text"}
      inputMode={field.dataType === "number" ? "decimal" : undefined}
      value={text}
      onChange={(event) => setText(event.target.value)}
      onKeyDown={(event) => {
        if (event.key === "Enter") commit(false);
        if (event.key === "Escape") finish(undefined);
      }}
      onBlur={() => commit(true)}
    />
  );
}
