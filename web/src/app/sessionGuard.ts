import { redirect, type ParsedLocation } from "@tanstack/react-router";

/**
 * Asks the auth server for the current session: resolves with null when there is none (also
 * when the server answers with an error status) and rejects only when no answer came at all.
 */
export type SessionLookup = () => Promise<unknown | null>;

/**
 * The guard of the signed-in area. Once a page has passed it, later navigations are let through
 * without asking again; the verdict lives in memory and ends with the page.
 */
export function createSessionGuard(lookup: SessionLookup) {
  let passed = false;
  return async function guard(location: ParsedLocation): Promise<void> {
    if (passed) return;
    const session = await lookup();
    if (session === null || session === undefined) {
      throw redirect({ to: "/login", search: { redirect: location.href } });
    }
    passed = true;
  };
}
