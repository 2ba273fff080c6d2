import { useState } from "react";
import { toast } from "../../kits/feedback/toast";
import { googleSignIn } from "../../auth/googleSignIn";
import { m } from "../../messages";
import { Button, IconGoogle } from "../../ui";

/** "Continue with Google" of the sign-in and sign-up pages. */
export function GoogleButton({ target }: { target: string }) {
  const [busy, setBusy] = useState(false);
  const start = async () => {
    setBusy(true);
    try {
      const result = await googleSignIn(target);
      if (!result.ok) toast.error(result.message);
      else if (result.openedExternal) toast(m.connections_browser_opened());
    } finally {
      setBusy(false);
    }
  };
  return (
    <Button variant="secondary" size="lg" fullWidth loading={busy} icon={<IconGoogle size={16} />} onClick={start}>
      {m.auth_google()}
    </Button>
  );
}
