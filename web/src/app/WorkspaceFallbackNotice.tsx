import { useEffect } from "react";
import { onWorkspaceFallback } from "../api";
import { setStoredScope } from "../kits/scope";
import { m } from "../messages";
import { toast } from "../kits/feedback/toast";

/**
 * When the client dropped a stored workspace the user is no longer in: the screens read the
 * personal one, and the user is told why. Renders nothing.
 */
export function WorkspaceFallbackNotice() {
  useEffect(
    () =>
      onWorkspaceFallback(() => {
        setStoredScope("mein");
        toast.warning(m.workspace_fallback());
      }),
    [],
  );
  return null;
}
