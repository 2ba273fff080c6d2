import * as Dialog from "@radix-ui/react-dialog";
import { useState } from "react";
import { m } from "../../messages";
import { Button, IconMerge, TextField } from "../../ui";
import { useLegalSuggest, type LegalSuggestion } from "./useLegalSuggest";
import dialog from "../../kits/feedback/dialog.module.css";
import styles from "./LegalCompanies.module.css";

interface Props {
  open: boolean;
  currentId: string;
  currentName: string;
  busy: boolean;
  onClose: () => void;
  /** The organisation that stays and the one that goes. */
  onMerge: (keep: { id: string; name: string }, drop: { id: string; name: string }) => void;
}

/** Finds the organisation to merge with and asks which one stays. */
export function MergeLegalDialog({ open, currentId, currentName, busy, onClose, onMerge }: Props) {
  const [text, setText] = useState("");
  const [chosen, setChosen] = useState<LegalSuggestion | null>(null);
  const [wasOpen, setWasOpen] = useState(open);
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) {
      setText("");
      setChosen(null);
    }
  }
  const { results, loading } = useLegalSuggest(text, currentId, open);
  const current = { id: currentId, name: currentName };
  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && !busy && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className={dialog.overlay} />
        <Dialog.Content className={dialog.formPanel}>
          <div className={dialog.iconTile}>
            <IconMerge size={18} />
          </div>
          <Dialog.Title className={dialog.title}>{m.legal_merge_title()}</Dialog.Title>
          <Dialog.Description className={dialog.longDescription}>{m.legal_merge_description()}</Dialog.Description>
          <div className={dialog.formFields}>
            <TextField
              label={m.legal_merge_with()}
              placeholder={m.legal_merge_placeholder()}
              value={text}
              onChange={(event) => {
                setText(event.target.value);
                setChosen(null);
              }}
            />
            {loading && <p className={styles.muted}>{m.page_loading()}</p>}
            {results.length > 0 && (
              <div className={styles.results}>
                {results.map((r) => (
                  <button
                    key={r.id}
                    type="button"
                    className={`${styles.result} ${chosen?.id === r.id ? styles.resultChosen : ""}`}
                    aria-pressed={chosen?.id === r.id}
                    onClick={() => setChosen(r)}
                  >
                    <strong>{r.name}</strong>
                    {r.recordStatus === "provisional" && (
                      <span className={styles.faint}>{m.legal_company_badge_provisional()}</span>
                    )}
                  </button>
                ))}
              </div>
            )}
            {chosen && (
              <div className={styles.keepChoice}>
                <span className={styles.muted}>{m.legal_merge_which()}</span>
                <div className={styles.keepButtons}>
                  <Button
                    variant="secondary"
                    size="sm"
                    loading={busy}
                    disabled={busy}
                    onClick={() => onMerge(current, chosen)}
                  >
                    {currentName}
                  </Button>
                  <Button
                    variant="secondary"
                    size="sm"
                    loading={busy}
                    disabled={busy}
                    onClick={() => onMerge(chosen, current)}
                  >
                    {chosen.name}
                  </Button>
                </div>
              </div>
            )}
            <div className={dialog.buttons}>
              <Button variant="ghost" disabled={busy} onClick={onClose}>
                {m.confirm_label_cancel()}
              </Button>
            </div>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
