import { useEffect } from "react";
import { setSessionToken } from "../api";
import { isDesktop } from "../kits/isDesktop";
import { toast } from "../kits/feedback/toast";
import { m } from "../messages";
import { getCurrentDeepLinks, onDeepLinks, platformFetch } from "../platform";
import { startDeepLinks, type DeepLinkEffects, type HandledStartLinks } from "./deepLinks";

// A sign-in is followed at once by a new page, which would take a notice shown now with it; the
// notice is shown by the page that follows.
const SIGNED_IN_KEY = "pylo.deepLinks.signedIn";

const effects: DeepLinkEffects = {
  fetch: platformFetch,
  load: (path) => window.location.assign(path),
  storeToken: setSessionToken,
  signedIn: () => {
    try {
      window.sessionStorage.setItem(SIGNED_IN_KEY, "1");
    } catch {
      toast.success(m.auth_signed_in());
    }
  },
  failed: () => toast.error(m.auth_desktop_failed()),
};

function showSignedInNotice() {
  try {
    if (window.sessionStorage.getItem(SIGNED_IN_KEY) === null) return;
    window.sessionStorage.removeItem(SIGNED_IN_KEY);
  } catch {
    return;
  }
  toast.success(m.auth_signed_in());
}

// Kept for the life of the window (session storage survives its page loads, not a restart), so a
// later start of the program with the same link acts on it again.
const HANDLED_KEY = "pylo.deepLinks.startHandled";

function readHandled(): string[] {
  try {
    const list: unknown = JSON.parse(window.sessionStorage.getItem(HANDLED_KEY) ?? "[]");
    return Array.isArray(list) ? list.filter((item): item is string => typeof item === "string") : [];
  } catch {
    return [];
  }
}

const handledStartLinks: HandledStartLinks = {
  has: (address) => readHandled().includes(address),
  add(address) {
    try {
      window.sessionStorage.setItem(HANDLED_KEY, JSON.stringify([...readHandled(), address]));
    } catch {
      // Without session storage a start link may be acted on again after a page load.
    }
  },
};

/** Receives pylo: links in the desktop program; renders nothing. */
export function DeepLinkHandler() {
  useEffect(() => {
    if (!isDesktop) return;
    showSignedInNotice();
    return startDeepLinks({ getCurrent: getCurrentDeepLinks, subscribe: onDeepLinks }, effects, handledStartLinks);
  }, []);
  return null;
}
