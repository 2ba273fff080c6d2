import * as Dialog from "@radix-ui/react-dialog";
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { apiClient, apiQueryUtils } from "../../../api";
import { toast } from "../../../kits/feedback/toast";
import { m } from "../../../messages";
import { Button, TextField } from "../../../ui";
import dialog from "../../../kits/feedback/dialog.module.css";
import { isNewCompanyValid } from "./stationRules";

interface Props {
  /** The picker's text while the dialog is open; null while it is closed. */
  initialName: string | null;
  onClose: () => void;
  onCreated: (name: string) => void;
}

/** Creates a company by name and domain; a domain that is known already gives that company. */
export function NewCompanyDialog({ initialName, onClose, onCreated }: Props) {
  const queryClient = useQueryClient();
  const create = useMutation({
    mutationFn: (input: { name: string; domain: string }) => apiClient.companies.create(input),
    onSuccess: (answer) => {
      toast.success(
        answer.existing
          ? m.history_newco_reused({ name: answer.name })
          : m.history_newco_created({ name: answer.name }),
      );
      void queryClient.invalidateQueries({ queryKey: apiQueryUtils.companies.list.key() });
      onCreated(answer.name);
    },
  });
  const busy = create.isPending;
  return (
    <Dialog.Root open={initialName !== null} onOpenChange={(open) => !open && !busy && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className={dialog.overlay} />
        <Dialog.Content className={dialog.formPanel}>
          <Dialog.Title className={dialog.title}>{m.history_newco_title()}</Dialog.Title>
          <Dialog.Description className={dialog.longDescription}>{m.history_newco_description()}</Dialog.Description>
          {/* Mounted per opening, so every opening starts from the picker's text. */}
          <NewCompanyForm
            initialName={initialName ?? ""}
            busy={busy}
            onCancel={onClose}
            onSubmit={(input) => create.mutate(input)}
          />
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

function NewCompanyForm(props: {
  initialName: string;
  busy: boolean;
  onCancel: () => void;
  onSubmit: (input: { name: string; domain: string }) => void;
}) {
  const [name, setName] = useState(props.initialName);
  const [domain, setDomain] = useState("");
  const [invalid, setInvalid] = useState(false);
  const submit = () => {
    if (!isNewCompanyValid(name, domain)) return setInvalid(true);
    props.onSubmit({ name: name.trim(), domain: domain.trim() });
  };
  return (
    <form
      className={dialog.formFields}
      onSubmit={(event) => {
        event.preventDefault();
        // The dialog renders into a portal, but its events still reach the station form around the picker.
        event.stopPropagation();
        submit();
      }}
    >
      <TextField
        label={m.history_newco_name()}
        placeholder={m.history_newco_name_placeholder()}
        autoFocus={props.initialName === ""}
        value={name}
        onChange={(event) => {
          setName(event.target.value);
          setInvalid(false);
        }}
      />
      <TextField
        label={m.history_newco_domain()}
        placeholder={m.history_newco_domain_placeholder()}
        autoFocus={props.initialName !== ""}
        autoComplete="off"
        value={domain}
        error={invalid ? m.history_newco_required() : undefined}
        onChange={(event) => {
          setDomain(event.target.value);
          setInvalid(false);
        }}
      />
      <div className={dialog.buttons}>
        <Button variant="ghost" disabled={props.busy} onClick={props.onCancel}>
          {m.history_cancel()}
        </Button>
        <Button type="submit" loading={props.busy}>
          {m.history_newco_submit()}
        </Button>
      </div>
    </form>
  );
}
