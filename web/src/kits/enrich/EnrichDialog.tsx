import * as Dialog from "@radix-ui/react-dialog";
import type { ReactNode } from "react";
import { m } from "../../messages";
import { Button, IconRefresh, TextField } from "../../ui";
import dialog from "../feedback/dialog.module.css";
import styles from "./EnrichDialog.module.css";
import type { EnrichFields } from "./useEnrichFields";

interface Props {
  open: boolean;
  title: string;
  description: string;
  busy: boolean;
  onSubmit: () => void;
  onClose: () => void;
  children: ReactNode;
}

/** The frame of the enrichment dialogs, in the look of the confirmation dialog; busy, it stays open. */
export function EnrichDialog({ open, title, description, busy, onSubmit, onClose, children }: Props) {
  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && !busy && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className={dialog.overlay} />
        {/* Opening focuses the first field: the domain when one is asked for, else the first text area. */}
        <Dialog.Content className={dialog.formPanel}>
          <div className={dialog.iconTile}>
            <IconRefresh size={18} />
          </div>
          <Dialog.Title className={dialog.title}>{title}</Dialog.Title>
          <Dialog.Description className={dialog.longDescription}>{description}</Dialog.Description>
          <form
            className={dialog.formFields}
            onSubmit={(event) => {
              event.preventDefault();
              onSubmit();
            }}
          >
            {children}
            <div className={dialog.buttons}>
              <Button type="button" variant="ghost" disabled={busy} onClick={onClose}>
                {m.confirm_label_cancel()}
              </Button>
              <Button type="submit" loading={busy} disabled={busy}>
                {m.enrich_submit()}
              </Button>
            </div>
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

export function TextAreaField(props: {
  label: string;
  hint?: string;
  rows: number;
  value: string;
  placeholder: string;
  onChange: (value: string) => void;
}) {
  return (
    <label className={styles.area}>
      <span className={styles.areaLabel}>{props.label}</span>
      <textarea
        rows={props.rows}
        value={props.value}
        placeholder={props.placeholder}
        onChange={(event) => props.onChange(event.target.value)}
      />
      {props.hint && <span className={styles.hint}>{props.hint}</span>}
    </label>
  );
}

/** The domain to start from, asked for when the record has none; typing clears the missing-domain error. */
export function EnrichDomainField({ fields }: { fields: EnrichFields<"typed"> }) {
  return (
    <TextField
      label={m.funding_domain_hint()}
      placeholder={m.enrich_domain_placeholder()}
      value={fields.values.typed}
      error={fields.error ? m.profile_name_domain_required() : undefined}
      onChange={(event) => {
        fields.set("typed")(event.target.value);
        fields.setError(false);
      }}
    />
  );
}
