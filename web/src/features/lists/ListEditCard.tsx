import { useState } from "react";
import { m } from "../../messages";
import { Button, Card, IconCheck, TextField } from "../../ui";
import styles from "./workspace.module.css";

interface Props {
  name: string;
  description: string | null;
  saving: boolean;
  onSave: (form: { name: string; description: string }) => void;
  onCancel: () => void;
}

/** Name and description of the list; opened fresh from the list each time, so cancel restores them. */
export function ListEditCard({ name, description, saving, onSave, onCancel }: Props) {
  const [form, setForm] = useState({ name, description: description ?? "" });
  return (
    <Card title={m.lists_edit()} className={styles.editCard}>
      <div className={styles.editForm}>
        <TextField
          label={m.lists_name()}
          value={form.name}
          onChange={(e) => setForm({ ...form, name: e.target.value })}
        />
        <TextField
          label={m.lists_description()}
          placeholder={m.lists_description_placeholder()}
          value={form.description}
          onChange={(e) => setForm({ ...form, description: e.target.value })}
        />
        <div className={styles.row}>
          <Button
            icon={<IconCheck size={16} />}
            loading={saving}
            disabled={!form.name.trim()}
            onClick={() => onSave(form)}
          >
            {m.lists_save()}
          </Button>
          <Button variant="ghost" onClick={onCancel}>
            {m.lists_cancel()}
          </Button>
        </div>
      </div>
    </Card>
  );
}
