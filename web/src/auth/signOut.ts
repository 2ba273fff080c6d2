import { useNavigate } from "@tanstack/react-router";
import { useCallback } from "react";
import { authClient, clearSessionToken } from "../api";

/**
 * Signs out and shows the sign-in page within the same page. When the auth server cannot be
 * reached the call rejects before the token is removed, so the user stays signed in.
 */
export function useSignOut(): () => Promise<void> {
  const navigate = useNavigate();
  return useCallback(async () => {
    await authClient.signOut();
    clearSessionToken();
    await navigate({ to: "/login" });
  }, [navigate]);
}
