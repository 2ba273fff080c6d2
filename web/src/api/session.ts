import { platformStorage } from "../platform";
import { SESSION_TOKEN_KEY } from "./headers";

// The bearer token of the auth server's session; sent by the sign-in client and the RPC client.

export function getSessionToken(): string | null {
  return platformStorage.get(SESSION_TOKEN_KEY) || null;
}

export function setSessionToken(token: string): void {
  platformStorage.set(SESSION_TOKEN_KEY, token);
}

export function clearSessionToken(): void {
  platformStorage.remove(SESSION_TOKEN_KEY);
}
