import type { StationFields } from "@pylo/contract";
import { useState } from "react";
import { m } from "../../../messages";
import { Button, IconCheck, IconClose, TextField } from "../../../ui";
import { CompanyPicker } from "./CompanyPicker";
import styles from "./history.module.css";
import { checkStationForm, type StationForm as Values } from "./stationRules";

const EMPTY: Values = { company: "", role: "", from: "", to: "", description: "" };

interface Props {
  onSave: (fields: StationFields) => void;
  onCancel: () => void;
}

/** The form that adds a station; it closes as soon as the station is sent. */
export function StationForm({ onSave, onCancel }: Props) {
  const [values, setValues] = useState(EMPTY);
  const [error, setError] = useState<string | null>(null);
  const set = (field: keyof Values) => (text: string) => setValues((v) => ({ ...v, [field]: text }));
  return (
    <form
      className={styles.form}
      onSubmit={(event) => {
        event.preventDefault();
        const checked = checkStationForm(values);
        if (checked.ok) onSave(checked.fields);
        else setError(checked.error);
      }}
    >
      <CompanyPicker
        value={values.company}
        onChange={(company) => {
          set("company")(company);
          setError(null);
        }}
      />
      {error && (
        <p className={styles.formError} role="alert">
          {error}
        </p>
      )}
      <TextField
        label={m.history_form_role()}
        placeholder={m.history_form_role_placeholder()}
        value={values.role}
        onChange={(e) => set("role")(e.target.value)}
      />
      <div className={styles.pair}>
        <TextField
          label={m.history_form_from()}
          placeholder={m.history_form_from_placeholder()}
          value={values.from}
          onChange={(e) => set("from")(e.target.value)}
        />
        <TextField
          label={m.history_form_until()}
          placeholder={m.history_form_until_placeholder()}
          value={values.to}
          onChange={(e) => set("to")(e.target.value)}
        />
      </div>
      <TextField
        label={m.history_form_description()}
        placeholder={m.history_description_placeholder()}
        value={values.description}
        onChange={(e) => set("description")(e.target.value)}
      />
      <div className={styles.buttons}>
        <Button type="submit" size="sm" icon={<IconCheck size={14} />}>
          {m.history_save()}
        </Button>
        <Button variant="ghost" size="sm" icon={<IconClose size={14} />} onClick={onCancel}>
          {m.history_cancel()}
        </Button>
      </div>
    </form>
  );
}
