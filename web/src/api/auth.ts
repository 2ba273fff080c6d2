import { createAuthClient } from "better-auth/react";
import { API_BASE, platformFetch } from "../platform";
import { reachableFetch } from "./reachable";
import { getSessionToken, setSessionToken } from "./session";

export const AUTH_BASE_PATH = "/api/auth";

/**
 * The auth server's client. Requests leave through the platform's fetch (the shell's HTTP facility
 * on the desktop) and carry the bearer token; a renewed token arrives in `set-auth-token`.
 */
export const authClient = createAuthClient({
  baseURL: API_BASE,
  basePath: AUTH_BASE_PATH,
  fetchOptions: {
    customFetchImpl: reachableFetch(platformFetch),
    auth: { type: "Bearer", token: () => getSessionToken() ?? undefined },
    onSuccess: ({ response }) => {
      const token = response.headers.get("set-auth-token");
      if (token) setSessionToken(token);
    },
  },
});

export type Session = NonNullable<typeof authClient.$Infer.Session>;

/**
 * The current session, or null when there is none (an error status counts as none). Rejects only
 * when no answer came at all, so that callers can tell "signed out" from "unreachable".
 */
export async function currentSession(): Promise<Session | null> {
  const { data, error } = await authClient.getSession();
  if (error || !data) return null;
  // A Google sign-in in the browser build ends in a page load that carries the session only as the
  // auth server's cookie; the RPC client sends bearer tokens, so the session's token is kept.
  if (!getSessionToken() && data.session.token) setSessionToken(data.session.token);
  return data;
}
