import { platformStorage } from "../platform";

export const SESSION_TOKEN_KEY = "pylo.session-token";
export const ACCOUNT_KEY = "pylo.account";
export const WORKSPACE_HEADER = "x-pylo-account";

/** Read at every call, so a new token or workspace takes effect on the next call. */
export function rpcHeaders(): Record<string, string> {
  const headers: Record<string, string> = {};
  const token = platformStorage.get(SESSION_TOKEN_KEY);
  if (token) headers.authorization = `Bearer ${token}`;
  const account = platformStorage.get(ACCOUNT_KEY);
  if (account) headers[WORKSPACE_HEADER] = account;
  return headers;
}
