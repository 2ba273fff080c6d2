import { useEffect } from "react";
import { setSessionToken } from "../api";
import { isDesktop } from "../app/platform";
import { toast } from "../app/toast";
import { m } from "../messages";
import { getCurrentDeepLinks, onDeepLinks, platformFetch } from "../platform";
import { startDeepLinks, type DeepLinkEffects } from "./deepLinks";

const effects: DeepLinkEffects = {
  fetch: platformFetch,
  load: (path) => window.location.assign(path),
  storeToken: setSessionToken,
  signedIn: () => toast.success(m.auth_signed_in()),
  failed: () => toast.error(m.auth_desktop_failed()),
};

/** Receives pylo: links in the desktop program; renders nothing. */
export function DeepLinkHandler() {
  useEffect(() => {
    if (!isDesktop) return;
    return startDeepLinks({ getCurrent: getCurrentDeepLinks, subscribe: onDeepLinks }, effects);
  }, []);
  return null;
}
