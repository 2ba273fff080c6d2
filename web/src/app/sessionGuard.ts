import { redirect, type ParsedLocation } from "@tanstack/react-router";

/**
 * Asks the auth server for the current session: resolves with null when there is none (also
 * when the server answers with an error status) and rejects only when no answer came at all.
 */
export type SessionLookup = () => Promise<unknown | null>;

/**
 * The guard of the signed-in area. Once a page has passed it, later navigations are let through
 * without asking again while the session token it passed with is still the stored one: a sign-out
 * (no token) or another user's sign-in asks again. The verdict lives in memory and ends with the page.
 */
export function createSessionGuard(lookup: SessionLookup, storedToken: () => string | null) {
  let passedWith: string | null | undefined;
  return async function guard(location: ParsedLocation): Promise<void> {
    if (passedWith !== undefined && passedWith === storedToken()) return;
    passedWith = undefined;
    const session = await lookup();
    if (session === null || session === undefined) {
      throw redirect({ to: "/login", search: { redirect: location.href } });
    }
    passedWith = storedToken();
  };
}
