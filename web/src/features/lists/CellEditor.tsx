import { useRef, useState } from "react";
import type { CustomFieldEntry } from "@pylo/contract";
import { m } from "../../messages";
import { IconCheck } from "../../ui";
import { usePopover } from "../../kits/filters/usePopover";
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

/** What typed text saves: nothing (undefined) when unchanged or not a number, null when emptied. */
export function committedValue(dataType: CustomFieldEntry["dataType"], raw: Raw, text: string): Value | undefined {
  const trimmed = text.trim();
  if (trimmed === (raw == null ? "" : String(raw))) return undefined;
  if (!trimmed) return null;
  if (dataType !== "number") return trimmed;
  const number = Number(trimmed.replace(",", "."));
  return Number.isFinite(number) ? number : undefined;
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
        {display ?? "—"}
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
  const [text, setText] = useState(raw == null ? "" : String(raw));
  const done = useRef(false);
  const finish = (value: Value | undefined) => {
    if (done.current) return;
    done.current = true;
    onDone(value);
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
        if (event.key === "Enter") finish(committedValue(field.dataType, raw, text));
        if (event.key === "Escape") finish(undefined);
      }}
      onBlur={() => finish(committedValue(field.dataType, raw, text))}
    />
  );
}
