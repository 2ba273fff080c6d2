import { useState } from "react";
import type { CustomFieldEntry, ListSummary } from "@pylo/contract";
import { formatCount, m } from "../../messages";
import { Button, IconChevronDown } from "../../ui";
import { usePopover } from "../../kits/filters/usePopover";
import { toast } from "../../kits/feedback/toast";
import { committedValue } from "./CellEditor";
import styles from "./board.module.css";

type Value = string | number | null;
type Step = { kind: "menu" } | { kind: "attribute" } | { kind: "value"; field: CustomFieldEntry } | { kind: "copy" };

interface Props {
  count: number;
  /** Selected members the current filter hides: said before anything is applied to them. */
  hidden: number;
  busy: boolean;
  fields: readonly CustomFieldEntry[];
  targets: readonly Pick<ListSummary, "id" | "name">[];
  onSetValue: (field: CustomFieldEntry, value: Value) => void;
  onCopy: (target: Pick<ListSummary, "id" | "name">) => void;
}

/** "Actions (n)": set an attribute on the selection or copy it into another list, in steps. */
export function BulkActionsPopover({ count, hidden, busy, fields, targets, onSetValue, onCopy }: Props) {
  const [step, setStep] = useState<Step>({ kind: "menu" });
  const reset = () => setStep({ kind: "menu" });
  const { open, setOpen, root } = usePopover<HTMLDivElement>(reset);
  const label = m.bulk_actions({ count: formatCount(count) });
  const finish = (action: () => void) => {
    action();
    setOpen(false);
    reset();
  };

  return (
    <div className={styles.popoverRoot} ref={root}>
      <Button
        size="sm"
        variant="secondary"
        icon={<IconChevronDown size={14} />}
        loading={busy}
        aria-expanded={open}
        onClick={() => {
          if (open) reset();
          setOpen(!open);
        }}
      >
        {label}
      </Button>
      {open && (
        <div className={styles.popover} role="dialog" aria-label={label}>
          {hidden > 0 && <p className={styles.muted}>{m.lists_remove_hidden({ hidden: formatCount(hidden) })}</p>}
          {step.kind === "menu" && (
            <>
              <button type="button" className={styles.option} onClick={() => setStep({ kind: "attribute" })}>
                {m.bulk_set_attribute()}
              </button>
              <button type="button" className={styles.option} onClick={() => setStep({ kind: "copy" })}>
                {m.bulk_copy()}
              </button>
            </>
          )}
          {step.kind === "attribute" && (
            <>
              <div className={styles.popoverTitle}>{m.bulk_which_attribute()}</div>
              {fields
                .filter((f) => f.dataType !== "multi_select")
                .map((f) => (
                  <button
                    key={f.id}
                    type="button"
                    className={styles.option}
                    onClick={() => setStep({ kind: "value", field: f })}
                  >
                    {f.label}
                  </button>
                ))}
            </>
          )}
          {step.kind === "value" && (
            <ValueStep field={step.field} onApply={(value) => finish(() => onSetValue(step.field, value))} />
          )}
          {step.kind === "copy" && (
            <>
              <div className={styles.popoverTitle}>{m.bulk_which_list()}</div>
              {targets.length === 0 && <p className={styles.muted}>{m.bulk_no_lists()}</p>}
              {targets.map((t) => (
                <button key={t.id} type="button" className={styles.option} onClick={() => finish(() => onCopy(t))}>
                  {t.name}
                </button>
              ))}
            </>
          )}
        </div>
      )}
    </div>
  );
}

function ValueStep({ field, onApply }: { field: CustomFieldEntry; onApply: (value: Value) => void }) {
  const [text, setText] = useState("");
  if (field.dataType === "select" || field.dataType === "status") {
    return (
      <>
        <div className={styles.popoverTitle}>{field.label}</div>
        {field.options
          .filter((o) => o.archivedAt === null)
          .map((o) => (
            <button key={o.id} type="button" className={styles.option} onClick={() => onApply(o.id)}>
              {o.label}
            </button>
          ))}
        <button type="button" className={styles.option} onClick={() => onApply(null)}>
          {m.attr_clear()}
        </button>
      </>
    );
  }
  // A number that does not read is not applied: never NaN or a misread figure into a number attribute.
  const apply = () => {
    const result = committedValue(field, null, text);
    if (result === null) onApply(null);
    else if ("error" in result) toast.error(result.error);
    else onApply(result.value);
  };
  return (
    <>
      <div className={styles.popoverTitle}>{field.label}</div>
      <input
        className={styles.cellInput}
        aria-label={m.bulk_value()}
        autoFocus
        type={field.dataType === "date" ? "date" : "text"}
        inputMode={field.dataType === "number" ? "decimal" : undefined}
        value={text}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") apply();
        }}
      />
      <Button size="sm" onClick={apply}>
        {m.bulk_apply()}
      </Button>
    </>
  );
}
