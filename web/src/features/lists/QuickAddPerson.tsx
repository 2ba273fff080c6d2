import { useState } from "react";
import { m } from "../../messages";
import { Button, IconPlus } from "../../ui";
import styles from "./workspace.module.css";

interface Props {
  /** The board columns' form: a name only. */
  compact?: boolean;
  busy: boolean;
  onCreate: (person: { name: string; email?: string }) => void;
}

/** "New person" that opens a name and e-mail row; a blank name does nothing. */
export function QuickAddPerson({ compact = false, busy, onCreate }: Props) {
  const [open, setOpen] = useState(false);
  const [name, setName] = useState("");
  const [email, setEmail] = useState("");
  if (!open) {
    return (
      <Button variant="ghost" size="sm" icon={<IconPlus size={14} />} onClick={() => setOpen(true)}>
        {m.lists_new_person()}
      </Button>
    );
  }
  const submit = () => {
    if (!name.trim()) return;
    onCreate({ name: name.trim(), ...(email.trim() ? { email: email.trim() } : {}) });
    setName("");
    setEmail("");
    setOpen(false);
  };
  const keys = (e: React.KeyboardEvent) => {
    if (e.key === "Enter") submit();
    if (e.key === "Escape") setOpen(false);
  };
  return (
    <div className={styles.quickAdd}>
      <input
        className={styles.input}
        aria-label={m.lists_name()}
        placeholder={m.lists_name()}
        value={name}
        autoFocus
        onChange={(e) => setName(e.target.value)}
        onKeyDown={keys}
      />
      {!compact && (
        <input
          className={styles.input}
          type="email"
          aria-label={m.lists_email_optional()}
          placeholder={m.lists_email_optional()}
          value={email}
          onChange={(e) => setEmail(e.target.value)}
          onKeyDown={keys}
        />
      )}
      <Button size="sm" loading={busy} onClick={submit}>
        {m.lists_quick_create()}
      </Button>
    </div>
  );
}
