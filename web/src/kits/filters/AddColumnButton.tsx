import { useLayoutEffect, useRef, useState } from "react";
import { m } from "../../messages";
import { Button, IconCheck, IconPlus, TextField } from "../../ui";
import { attributeKey } from "./attributeKey";
import { usePopover } from "./usePopover";
import styles from "./filters.module.css";

export type AttributeType = "text" | "number" | "date" | "select" | "status";
export type AttributeScope = "list" | "record";

export interface AttributeDefinition {
  scope: AttributeScope;
  label: string;
  key: string;
  dataType: AttributeType;
  options?: string[];
}

const TYPES: { type: AttributeType; label: () => string }[] = [
  { type: "text", label: m.addcol_type_text },
  { type: "number", label: m.addcol_type_number },
  { type: "date", label: m.addcol_type_date },
  { type: "select", label: m.addcol_type_select },
  { type: "status", label: m.addcol_type_status },
];
const needsOptions = (type: AttributeType | null) => type === "select" || type === "status";

/** The options text split at commas, trimmed, without empty entries. */
export const splitOptions = (text: string) =>
  text
    .split(",")
    .map((o) => o.trim())
    .filter(Boolean);

export interface AddColumnButtonProps {
  busy?: boolean;
  fixedScope?: AttributeScope;
  triggerLabel?: string;
  onCreate: (definition: AttributeDefinition) => void;
}

/** Defines a new custom attribute: a column of one list or a field on every person. */
export function AddColumnButton({ busy, fixedScope, triggerLabel, onCreate }: AddColumnButtonProps) {
  const [name, setName] = useState("");
  const [type, setType] = useState<AttributeType | null>(null);
  const [options, setOptions] = useState("");
  const [scope, setScope] = useState<AttributeScope>("list");
  const [error, setError] = useState<string | null>(null);
  const [position, setPosition] = useState({ top: 0, right: 8 });
  const trigger = useRef<HTMLButtonElement>(null);
  const reset = () => {
    setName("");
    setType(null);
    setOptions("");
    setScope("list");
    setError(null);
  };
  const { open, setOpen, root } = usePopover<HTMLDivElement>(reset);

  // Opened 8 px below the trigger, right edges aligned, at least 8 px from the window's edge.
  useLayoutEffect(() => {
    if (!open || !trigger.current) return;
    const box = trigger.current.getBoundingClientRect();
    setPosition({ top: box.bottom + 8, right: Math.max(8, window.innerWidth - box.right) });
  }, [open]);

  const create = () => {
    if (!name.trim()) return setError(m.addcol_error_name());
    if (!type) return;
    if (needsOptions(type) && splitOptions(options).length === 0) return setError(m.addcol_error_options());
    const label = name.trim();
    onCreate({
      scope: fixedScope ?? scope,
      label,
      key: attributeKey(label),
      dataType: type,
      ...(needsOptions(type) ? { options: splitOptions(options) } : {}),
    });
    setOpen(false);
    reset();
  };

  return (
    <div className={styles.addColumn} ref={root}>
      <button
        ref={trigger}
        type="button"
        className={triggerLabel ? styles.addColumnText : styles.addColumnSquare}
        aria-label={m.addcol_title()}
        title={m.addcol_title()}
        aria-expanded={open}
        onClick={() => {
          if (open) reset();
          setOpen(!open);
        }}
      >
        <IconPlus size={16} />
        {triggerLabel}
      </button>
      {open && (
        <div className={styles.attributePopover} role="dialog" aria-label={m.addcol_title()} style={position}>
          <TextField
            label={m.addcol_name()}
            autoFocus
            placeholder={m.addcol_name_placeholder()}
            value={name}
            error={error === m.addcol_error_name() ? error : undefined}
            onChange={(event) => {
              setName(event.target.value);
              setError(null);
            }}
            onKeyDown={(event) => {
              if (event.key === "Enter" && type) {
                event.preventDefault();
                create();
              }
            }}
          />
          {name.trim() !== "" && (
            <>
              <div className={styles.builderTitle}>{m.addcol_type()}</div>
              <div className={styles.pills}>
                {TYPES.map((t) => (
                  <button
                    key={t.type}
                    type="button"
                    className={styles.pill}
                    aria-pressed={type === t.type}
                    onClick={() => setType(t.type)}
                  >
                    {t.label()}
                  </button>
                ))}
              </div>
            </>
          )}
          {needsOptions(type) && (
            <TextField
              label={m.addcol_options()}
              placeholder={m.addcol_options_placeholder()}
              value={options}
              error={error === m.addcol_error_options() ? error : undefined}
              onChange={(event) => {
                setOptions(event.target.value);
                setError(null);
              }}
            />
          )}
          {type && !fixedScope && (
            <>
              <div className={styles.builderTitle}>{m.addcol_scope()}</div>
              {(["list", "record"] as const).map((s) => (
                <label key={s} className={styles.radio}>
                  <input type="radio" name="attribute-scope" checked={scope === s} onChange={() => setScope(s)} />
                  <span>
                    {s === "list" ? m.addcol_scope_list() : m.addcol_scope_record()}
                    <span className={styles.radioNote}>
                      {s === "list" ? m.addcol_scope_list_note() : m.addcol_scope_record_note()}
                    </span>
                  </span>
                </label>
              ))}
            </>
          )}
          {type && (
            <Button size="sm" loading={busy} icon={<IconCheck size={14} />} onClick={create}>
              {m.addcol_create()}
            </Button>
          )}
        </div>
      )}
    </div>
  );
}
