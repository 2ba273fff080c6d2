import { useId, useState } from "react";
import { QuickAddInput } from "@pylo/contract";
import { m } from "../../messages";
import { Button, IconPlus } from "../../ui";
import styles from "./workspace.module.css";

interface Props {
  /** The board columns' form: a name only. */
  compact?: boolean;
  busy: boolean;
  /** Rejects when the person was not created (the caller says why); the row then keeps what was typed. */
  onCreate: (person: { name: string; email?: string }) => Promise<unknown>;
}

/** The address rule the server applies, so that what passes here is not refused there. */
export const isQuickAddEmail = (email: string) => QuickAddInput.shape.email.safeParse(email).success;

/** "New person" that opens a name and e-mail row; a blank name does nothing. */
export function QuickAddPerson({ compact = false, busy, onCreate }: Props) {
  const [open, setOpen] = useState(false);
  const [name, setName] = useState("");
  const [email, setEmail] = useState("");
  const [emailError, setEmailError] = useState<string | null>(null);
  const errorId = useId();
  if (!open) {
    return (
      <Button variant="ghost" size="sm" icon={<IconPlus size={14} />} onClick={() => setOpen(true)}>
        {m.lists_new_person()}
      </Button>
    );
  }
  const submit = async () => {
    if (!name.trim() || busy) return;
    const address = email.trim();
    if (address && !isQuickAddEmail(address)) {
      setEmailError(m.lists_quick_email_invalid());
      return;
    }
    try {
      await onCreate({ name: name.trim(), ...(address ? { email: address } : {}) });
    } catch {
      return;
    }
    setName("");
    setEmail("");
    setOpen(false);
  };
  const keys = (e: React.KeyboardEvent) => {
    if (e.key === "Enter") void submit();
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
          aria-invalid={emailError ? true : undefined}
          aria-describedby={emailError ? errorId : undefined}
          onChange={(e) => {
            setEmail(e.target.value);
            setEmailError(null);
          }}
          onKeyDown={keys}
        />
      )}
      <Button size="sm" loading={busy} onClick={() => void submit()}>
        {m.lists_quick_create()}
      </Button>
      {emailError && (
        <p id={errorId} role="alert" className={styles.fieldError}>
          {emailError}
        </p>
      )}
    </div>
  );
}
