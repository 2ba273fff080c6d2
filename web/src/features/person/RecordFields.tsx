import type { RecordField } from "@pylo/contract";
import { formatNumber, m } from "../../messages";
import { AddColumnButton, type AttributeDefinition } from "../../kits/filters/AddColumnButton";
import { useProfileEditable } from "../../kits/profile";
import styles from "./person.module.css";

interface Props {
  fields: readonly RecordField[];
  onEdit: (field: RecordField) => void;
  onCreate: (definition: AttributeDefinition) => void;
  busy: boolean;
  createBusy: boolean;
}

/** A number reads in the user's language; the server sends it in the form an edit reads back. */
function shownValue(field: RecordField): string {
  if (field.display === null) return "—";
  const number = field.dataType === "number" ? Number(field.display) : Number.NaN;
  return Number.isFinite(number) ? formatNumber(number) : field.display;
}

/** The person's own attributes, each editable by a click, and the creation of a new one. */
export function RecordFields({ fields, onEdit, onCreate, busy, createBusy }: Props) {
  const editable = useProfileEditable();
  return (
    <div className={styles.section}>
      <h3 className={styles.sectionTitle}>{m.person_attributes()}</h3>
      {fields.map((f) => (
        <div key={f.id} className={styles.attrRow}>
          <span className={styles.attrLabel}>{f.label}</span>
          {editable ? (
            <button
              type="button"
              className={f.display === null ? `${styles.attrValue} ${styles.attrEmpty}` : styles.attrValue}
              title={m.attr_edit_value()}
              disabled={busy}
              onClick={() => onEdit(f)}
            >
              {shownValue(f)}
            </button>
          ) : (
            <span className={`${styles.attrValue} ${styles.attrReadOnly}`}>{shownValue(f)}</span>
          )}
        </div>
      ))}
      {editable && (
        <AddColumnButton fixedScope="record" triggerLabel={m.attr_new()} busy={createBusy} onCreate={onCreate} />
      )}
    </div>
  );
}
