import { useEffect, useState } from "react";
import { answerConfirm, registerConfirmHost, type PendingConfirm } from "./confirm";
import { ConfirmDialog } from "./ConfirmDialog";

/** Mounted once; draws the dialog that `confirm` asks for. */
export function ConfirmHost() {
  const [shown, setShown] = useState<PendingConfirm | null>(null);
  useEffect(() => registerConfirmHost(setShown), []);
  const request = shown?.request;
  return (
    <ConfirmDialog
      open={shown !== null}
      title={request?.title ?? ""}
      description={request?.description}
      confirmLabel={request?.confirmLabel}
      cancelLabel={request?.cancelLabel}
      variant={request?.variant}
      icon={request?.icon}
      onConfirm={() => shown && answerConfirm(shown, true)}
      onCancel={() => shown && answerConfirm(shown, false)}
    />
  );
}
