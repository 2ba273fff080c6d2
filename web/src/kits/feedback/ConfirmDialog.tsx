import * as Dialog from "@radix-ui/react-dialog";
import { useRef } from "react";
import { m } from "../../messages";
import { Button, IconAlertCircle, IconTrash } from "../../ui";
import type { ConfirmRequest } from "./confirm";
import styles from "./dialog.module.css";

export interface ConfirmDialogProps extends ConfirmRequest {
  open: boolean;
  onConfirm(): void;
  onCancel(): void;
}

export function ConfirmDialog({
  open,
  title,
  description,
  confirmLabel,
  cancelLabel,
  variant = "default",
  icon,
  onConfirm,
  onCancel,
}: ConfirmDialogProps) {
  const confirmRef = useRef<HTMLButtonElement>(null);
  const danger = variant === "danger";
  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && onCancel()}>
      <Dialog.Portal>
        <Dialog.Overlay className={styles.overlay} />
        <Dialog.Content
          className={styles.panel}
          // Without a description the dialog carries no accessible description at all.
          {...(description ? {} : { "aria-describedby": undefined })}
          onOpenAutoFocus={(event) => {
            event.preventDefault();
            confirmRef.current?.focus();
          }}
        >
          <div className={danger ? `${styles.iconTile} ${styles.iconTileDanger}` : styles.iconTile}>
            {icon ?? (danger ? <IconTrash size={18} /> : <IconAlertCircle size={18} />)}
          </div>
          <Dialog.Title className={styles.title}>{title}</Dialog.Title>
          {description ? <Dialog.Description className={styles.description}>{description}</Dialog.Description> : null}
          <div className={styles.buttons}>
            <Button variant="ghost" onClick={onCancel}>
              {cancelLabel ?? m.confirm_label_cancel()}
            </Button>
            <Button ref={confirmRef} variant={danger ? "danger" : "primary"} onClick={onConfirm}>
              {confirmLabel ?? (danger ? m.confirm_label_delete() : m.confirm_label_confirm())}
            </Button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
