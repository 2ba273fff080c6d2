import { useState } from "react";
import { m } from "../../messages";
import { useProfileEditable } from "./profileEditable";
import styles from "./InlineEdit.module.css";

export interface InlineEditProps {
  value: string | null | undefined;
  placeholder: string;
  /** The trimmed text, or null for an emptied field; not called when nothing changed. */
  onSave: (value: string | null) => void;
  type?: "text" | "date" | "month";
  multiline?: boolean;
  busy?: boolean;
  label?: string;
  className?: string;
}

/** A value that turns into an editor on click; leaving or Enter saves, Escape cancels. */
export function InlineEdit({
  value,
  placeholder,
  onSave,
  type = "text",
  multiline = false,
  busy = false,
  label,
  className,
}: InlineEditProps) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState("");
  const old = value ?? "";
  const editable = useProfileEditable();

  if (!editable) {
    return <span className={[styles.value, styles.readOnly, className].filter(Boolean).join(" ")}>{old || "—"}</span>;
  }
  if (!editing) {
    return (
      <button
        type="button"
        className={[styles.value, !old && styles.placeholder, className].filter(Boolean).join(" ")}
        title={m.profile_edit_value()}
        aria-label={label ? `${label}: ${old || placeholder}` : undefined}
        onClick={() => {
          if (busy) return;
          setText(old);
          setEditing(true);
        }}
      >
        {old || placeholder}
      </button>
    );
  }
  const commit = () => {
    setEditing(false);
    const next = text.trim();
    if (next !== old.trim()) onSave(next === "" ? null : next);
  };
  const onKeyDown = (event: React.KeyboardEvent) => {
    if (event.key === "Escape") setEditing(false);
    else if (event.key === "Enter" && (!multiline || event.metaKey || event.ctrlKey)) {
      event.preventDefault();
      commit();
    }
  };
  const common = {
    autoFocus: true,
    "aria-label": label ?? placeholder,
    placeholder,
    value: text,
    onBlur: commit,
    onKeyDown,
  };
  return multiline ? (
    <textarea
      {...common}
      rows={3}
      className={`${styles.editor} ${className ?? ""}`}
      onChange={(e) => setText(e.target.value)}
    />
  ) : (
    <input
      {...common}
      type={type}
      className={`${styles.editor} ${className ?? ""}`}
      onChange={(e) => setText(e.target.value)}
    />
  );
}
