import { useQueryClient, type QueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useCallback } from "react";
import { ACCOUNT_KEY, authClient, clearSessionToken } from "../api";
import { AGENT_TOKEN_KEY } from "../kits/linkedin/linkedinSession";
import { SCOPE_KEY, SCOPE_TEAM_KEY } from "../kits/scope";
import { SYNC_DOCK_DISMISSED_KEY } from "../features/shell/syncStatus";
import { platformStorage } from "../platform";

/** What the page keeps for the signed-in user; device settings (language, theme) stay. */
export const USER_STORAGE_KEYS = [ACCOUNT_KEY, SCOPE_KEY, SCOPE_TEAM_KEY, SYNC_DOCK_DISMISSED_KEY, AGENT_TOKEN_KEY];

/**
 * Leaves nothing of the user in the page: token, the user's stored choices and every cached answer,
 * so that Back or the next user sees none of it.
 */
export function forgetUser(queryClient: QueryClient): void {
  clearSessionToken();
  for (const key of USER_STORAGE_KEYS) platformStorage.remove(key);
  queryClient.clear();
}

/**
 * Signs out and shows the sign-in page within the same page. When the auth server cannot be
 * reached the call rejects before the token is removed, so the user stays signed in.
 */
export function useSignOut(): () => Promise<void> {
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  return useCallback(async () => {
    await authClient.signOut();
    // Without the token nothing asks in the user's name; the screens go before the cache does, so
    // that none of them asks again for what is being forgotten.
    clearSessionToken();
    await navigate({ to: "/login" });
    forgetUser(queryClient);
  }, [navigate, queryClient]);
}
