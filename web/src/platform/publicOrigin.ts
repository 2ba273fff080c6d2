import { normaliseApiBase } from "./apiBase";

// Links meant for other people (team invitations) must open in their browser, so they are built
// on the web client's public address, never on the page's own origin inside the desktop program:
// that is the program's private scheme. The desktop build always has the address (WEB_PUBLIC_URL,
// by default the API server's, which serves the browser build).
export function publicWebOrigin(): string {
  const configured = import.meta.env.PYLO_WEB_PUBLIC_URL;
  return configured ? normaliseApiBase(configured) : window.location.origin;
}
