import { useState } from "react";
import { toast } from "../../app/toast";
import { useSignOut } from "../../auth/signOut";
import { m } from "../../messages";
import { Button } from "../../ui/Button";
import { IconLogOut } from "../../ui/icons";

/** Signs the user out; a failure (server unreachable) keeps the user signed in and says why. */
export function SignOutButton({ className }: { className?: string }) {
  const signOut = useSignOut();
  const [busy, setBusy] = useState(false);
  const run = async () => {
    setBusy(true);
    try {
      await signOut();
    } catch (error) {
      setBusy(false);
      toast.error(error instanceof Error ? error.message : String(error));
    }
  };
  return (
    <Button variant="ghost" size="sm" className={className} icon={<IconLogOut size={16} />} loading={busy} onClick={run}>
      {m.auth_sign_out()}
    </Button>
  );
}
