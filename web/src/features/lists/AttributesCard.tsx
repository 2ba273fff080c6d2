import { useState } from "react";
import type { CustomFieldEntry } from "@pylo/contract";
import { m } from "../../messages";
import { Badge, Button, Card, Checkbox, IconCheck, IconClose, IconPlus, TextField } from "../../ui";
import {
  splitOptions,
  type AttributeDefinition,
  type AttributeScope,
  type AttributeType,
} from "../../kits/filters/AddColumnButton";
import { attributeKey } from "../../kits/filters/attributeKey";
import styles from "./board.module.css";

interface Props {
  fields: readonly CustomFieldEntry[];
  columns: readonly string[];
  creating: boolean;
  archiving: boolean;
  /** Without it (a list the user may not change) the card offers no new attribute. */
  onCreate?: (definition: AttributeDefinition) => void;
  onColumn: (key: string, shown: boolean) => void;
  /** Without it the card offers no archiving. */
  onArchive?: (id: string) => void;
}

const CREATABLE: AttributeType[] = ["text", "number", "date", "select", "status"];

export function typeLabel(dataType: CustomFieldEntry["dataType"]): string {
  switch (dataType) {
    case "number":
      return m.addcol_type_number();
    case "date":
      return m.addcol_type_date();
    case "select":
      return m.addcol_type_select();
    case "multi_select":
      return m.attr_multi_select();
    case "status":
      return m.addcol_type_status();
    default:
      return m.addcol_type_text();
  }
}

/** The list's attributes by where they apply, each with its column switch and archive; and a form for a new one. */
export function AttributesCard({ fields, columns, creating, archiving, onCreate, onColumn, onArchive }: Props) {
  const [formOpen, setFormOpen] = useState(false);
  // Scope and type keep their last choice while the page stays open.
  const [choice, setChoice] = useState<Choice>({ scope: "list", type: "text" });
  const groups = [
    { scope: "list", title: m.addcol_scope_list(), fields: fields.filter((f) => f.scope === "list") },
    { scope: "record", title: m.addcol_scope_record(), fields: fields.filter((f) => f.scope === "record") },
  ].filter((g) => g.fields.length > 0);

  return (
    <Card title={m.lists_attributes()}>
      {groups.map((group) => (
        <div key={group.scope} className={styles.attributeGroup}>
          <h3 className={styles.attributeGroupTitle}>{group.title}</h3>
          {group.fields.map((field) => {
            const key = `custom.${field.id}`;
            return (
              <div key={field.id} className={styles.attributeRow}>
                <span className={styles.attributeLabel}>{field.label}</span>
                <Badge tone="neutral">{typeLabel(field.dataType)}</Badge>
                <span className={styles.attributeActions}>
                  <Checkbox
                    label={m.attr_column()}
                    aria-label={`${m.attr_column()}: ${field.label}`}
                    checked={columns.includes(key)}
                    onCheckedChange={(shown) => onColumn(key, shown)}
                  />
                  {onArchive && (
                    <Button size="sm" variant="ghost" disabled={archiving} onClick={() => onArchive(field.id)}>
                      {m.attr_archive()}
                    </Button>
                  )}
                </span>
              </div>
            );
          })}
        </div>
      ))}
      {!onCreate ? null : formOpen ? (
        <AttributeForm
          busy={creating}
          choice={choice}
          onChoice={setChoice}
          onCreate={onCreate}
          onClose={() => setFormOpen(false)}
        />
      ) : (
        <Button size="sm" variant="secondary" icon={<IconPlus size={14} />} onClick={() => setFormOpen(true)}>
          {m.attr_new()}
        </Button>
      )}
    </Card>
  );
}

interface Choice {
  scope: AttributeScope;
  type: AttributeType;
}

interface FormProps {
  busy: boolean;
  choice: Choice;
  onChoice: (choice: Choice) => void;
  onCreate: (definition: AttributeDefinition) => void;
  onClose: () => void;
}

function AttributeForm({ busy, choice, onChoice, onCreate, onClose }: FormProps) {
  const { scope, type } = choice;
  const [name, setName] = useState("");
  const [options, setOptions] = useState("");
  const [error, setError] = useState<string | null>(null);
  const withOptions = type === "select" || type === "status";

  const create = () => {
    const label = name.trim();
    if (!label) return setError(m.addcol_error_name());
    // Unlike the column adder, an empty option text makes an attribute without options.
    onCreate({
      scope,
      label,
      key: attributeKey(label),
      dataType: type,
      ...(withOptions ? { options: splitOptions(options) } : {}),
    });
    onClose();
  };

  return (
    <div className={styles.attributeForm}>
      <TextField
        label={m.addcol_name()}
        autoFocus
        placeholder={m.addcol_name_placeholder()}
        value={name}
        error={error ?? undefined}
        onChange={(event) => setName(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") create();
        }}
      />
      <label className={styles.selectLabel}>
        {m.addcol_scope()}
        <select
          className={styles.select}
          value={scope}
          onChange={(e) => onChoice({ scope: e.target.value as AttributeScope, type })}
        >
          <option value="list">{m.addcol_scope_list()}</option>
          <option value="record">{m.addcol_scope_record()}</option>
        </select>
      </label>
      <label className={styles.selectLabel}>
        {m.addcol_type()}
        <select
          className={styles.select}
          value={type}
          onChange={(e) => onChoice({ scope, type: e.target.value as AttributeType })}
        >
          {CREATABLE.map((t) => (
            <option key={t} value={t}>
              {typeLabel(t)}
            </option>
          ))}
        </select>
      </label>
      {withOptions && (
        <TextField
          label={m.addcol_options()}
          placeholder={m.addcol_options_placeholder()}
          value={options}
          onChange={(event) => setOptions(event.target.value)}
        />
      )}
      <div className={styles.buttons}>
        <Button size="sm" icon={<IconCheck size={14} />} loading={busy} onClick={create}>
          {m.attr_create()}
        </Button>
        <Button
          size="sm"
          variant="ghost"
          icon={<IconClose size={14} />}
          onClick={() => {
            setError(null);
            onClose();
          }}
        >
          {m.lists_cancel()}
        </Button>
      </div>
    </div>
  );
}
