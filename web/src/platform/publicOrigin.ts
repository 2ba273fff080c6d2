import { normaliseApiBase } from "./apiBase";

// Links meant for other people (team invitations) must open in their browser, so they are built
// on the web client's public address, never on the page's own origin: inside the desktop program
// that is the program's private scheme.
const DEV_WEB_ORIGIN = "http://localhost:5174";

export function publicWebOrigin(): string {
  const configured = import.meta.env.PYLO_WEB_PUBLIC_URL;
  if (configured) return normaliseApiBase(configured);
  return import.meta.env.PYLO_PLATFORM === "desktop" ? DEV_WEB_ORIGIN : window.location.origin;
}
