import * as Dialog from "@radix-ui/react-dialog";
import { useRef } from "react";
import { m } from "../../../messages";
import { Button, IconWhatsApp, TextField } from "../../../ui";
import type { ChatImport } from "./useChatImport";
import dialog from "../../../kits/feedback/dialog.module.css";
import styles from "./activity.module.css";

/** Reads a WhatsApp chat export chosen by the user and hands it to the server with the user's name in it. */
export function ChatImportDialog({ state, personName }: { state: ChatImport; personName: string }) {
  const fileInput = useRef<HTMLInputElement>(null);
  const chooseFile = () => fileInput.current?.click();
  return (
    <Dialog.Root open={state.open} onOpenChange={(next) => !next && state.close()}>
      <Dialog.Portal>
        <Dialog.Overlay className={dialog.overlay} />
        <Dialog.Content className={dialog.narrowFormPanel}>
          <div className={dialog.iconTile}>
            <IconWhatsApp size={18} />
          </div>
          <Dialog.Title className={dialog.title}>{m.chat_import_title()}</Dialog.Title>
          <Dialog.Description className={dialog.longDescription}>
            {m.chat_import_description({ name: personName })}
          </Dialog.Description>
          <form
            className={styles.dialogFields}
            onSubmit={(event) => {
              event.preventDefault();
              state.submit();
            }}
          >
            <div className={styles.fileField}>
              <span className={styles.fieldLabel} id="chat-import-file">
                {m.chat_import_file()}
              </span>
              <input
                ref={fileInput}
                type="file"
                hidden
                accept=".txt,text/plain"
                aria-labelledby="chat-import-file"
                onChange={(event) => {
                  const chosen = event.target.files?.[0];
                  event.target.value = "";
                  if (chosen) void state.choose(chosen);
                }}
              />
              {state.fileName ? (
                <button type="button" className={styles.fileName} onClick={chooseFile}>
                  {state.fileName}
                </button>
              ) : (
                <Button variant="secondary" size="sm" onClick={chooseFile} aria-describedby="chat-import-file">
                  {m.chat_import_choose()}
                </Button>
              )}
            </div>
            <TextField
              label={m.chat_import_name()}
              placeholder={m.chat_import_name_placeholder()}
              value={state.ownName}
              onChange={(event) => state.setOwnName(event.target.value)}
            />
            {state.error && (
              <p role="alert" className={styles.dialogError}>
                {state.error}
              </p>
            )}
            <div className={styles.dialogButtons}>
              <Button variant="secondary" disabled={state.busy} onClick={state.close}>
                {m.chat_import_cancel()}
              </Button>
              <Button type="submit" disabled={state.busy}>
                {state.busy ? m.chat_import_busy() : m.chat_import_submit()}
              </Button>
            </div>
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
