import * as Dialog from "@radix-ui/react-dialog";
import { useState } from "react";
import { m } from "../../../messages";
import { Button, TextField } from "../../../ui";
import dialog from "../../../kits/feedback/dialog.module.css";
import styles from "./history.module.css";
import type { StationChanges } from "./useStationChanges";

interface Props {
  /** The company an added e-mail address suggested. */
  company: string;
  person: string;
  add: StationChanges["add"];
  onClose: () => void;
}

/**
 * Asks whether the person worked at the company their e-mail domain belongs to, and from when
 * to when. The page mounts it afresh for every suggestion.
 */
export function WorkedAtDialog({ company, person, add, onClose }: Props) {
  const [from, setFrom] = useState("");
  const [to, setTo] = useState("");
  const [saving, setSaving] = useState(false);
  const save = async () => {
    setSaving(true);
    const added = await add({ company, ...(from && { from }), ...(to && { to }) });
    setSaving(false);
    if (added) onClose();
  };
  return (
    <Dialog.Root open onOpenChange={(open) => !open && !saving && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className={dialog.overlay} />
        <Dialog.Content className={dialog.narrowFormPanel}>
          <Dialog.Title className={dialog.title}>{m.history_worked_title({ company })}</Dialog.Title>
          <Dialog.Description className={dialog.longDescription}>
            {m.history_worked_text({ company, person })}
          </Dialog.Description>
          <div className={styles.monthPair}>
            <TextField
              type="month"
              label={m.history_worked_from()}
              value={from}
              onChange={(e) => setFrom(e.target.value)}
            />
            <TextField
              type="month"
              label={m.history_worked_until()}
              value={to}
              onChange={(e) => setTo(e.target.value)}
            />
          </div>
          <div className={dialog.buttons}>
            <Button variant="ghost" disabled={saving} onClick={onClose}>
              {m.history_worked_no()}
            </Button>
            <Button loading={saving} onClick={() => void save()}>
              {m.history_worked_yes()}
            </Button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
