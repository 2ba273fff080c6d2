import { useMutation } from "@tanstack/react-query";
import { useState } from "react";
import { apiClient, apiQueryUtils, errorText } from "../../api";
import { confirm } from "../feedback/confirm";
import { toast } from "../feedback/toast";
import { m } from "../../messages";
import { platformStorage, type LinkedinWindowMode } from "../../platform";
import { pingLinkedIn, AGENT_TOKEN_KEY } from "./linkedinSession";
import type { LinkedInSession } from "./useLinkedInSession";

/** What the LinkedIn panel's buttons do, each with its toast and refresh. */
export function useLinkedInActions(session: LinkedInSession) {
  const {
    bridge,
    latest,
    setAgentToken,
    setSignInIncomplete,
    invalidate,
    invalidateStatus,
    markLinkedInActive,
    watchLinkedInSignIn,
  } = session;
  const [contactInfoOptIn, setContactInfoOptIn] = useState(false);

  const connect = useMutation({
    mutationFn: async () => {
      const { agentToken: token } = await apiClient.linkedin.createLive({ contactInfoOptIn });
      setAgentToken(token);
      platformStorage.set(AGENT_TOKEN_KEY, token);
      await bridge.openLogin({ mode: "login" });
      void watchLinkedInSignIn();
    },
    onSuccess: () => {
      toast.success(m.linkedin_connect_opened());
      void invalidateStatus();
    },
    onError: (error) => toast.error(errorText(error, m.linkedin_connect_error())),
  });

  const openWindow = useMutation({
    mutationFn: () => bridge.openLogin({ mode: "show" }),
    onSuccess: () => toast(m.linkedin_window_shown()),
  });

  const resync = useMutation({
    mutationFn: () => apiClient.linkedin.resync({}),
    onSuccess: async () => {
      toast.success(m.linkedin_resync_done());
      await invalidate(apiQueryUtils.linkedin.progress.key());
      await invalidate(apiQueryUtils.connections.syncStatus.key());
    },
    onError: (error) => toast.error(errorText(error, m.linkedin_save_failed())),
  });

  const unpause = (mode: LinkedinWindowMode, cleared: "needsRelogin" | "needsCaptcha", done: () => string) => ({
    mutationFn: async () => {
      const current = latest.current.connection;
      if (!current) return;
      await bridge.openLogin({ mode });
      await apiClient.linkedin.updateSettings({
        id: current.id,
        settings: { [cleared]: false, pauseReason: null, cooldownUntil: null },
      });
      void watchLinkedInSignIn();
      toast(done());
      await invalidateStatus();
    },
  });
  const relogin = useMutation(unpause("relogin", "needsRelogin", m.linkedin_relogin_opened));
  const captcha = useMutation(unpause("captcha", "needsCaptcha", m.linkedin_captcha_opened));

  const confirmSignIn = async () => {
    const status = await bridge.sessionStatus().catch(() => null);
    if (!status?.windowOpen && !status?.urlLooksLoggedIn) {
      await bridge.openLogin({ mode: "sync" }).catch(() => undefined);
    }
    const ping = await pingLinkedIn(bridge);
    if (ping.loggedIn) {
      await markLinkedInActive(ping.identity);
      return;
    }
    toast(m.linkedin_signin_incomplete());
    await bridge.openLogin({ mode: "login" }).catch(() => undefined);
    void watchLinkedInSignIn();
  };

  const disconnect = useMutation({
    mutationFn: async (id: string) => {
      await bridge.clearSession().catch(() => undefined);
      await apiClient.linkedin.disconnect({ id, deleteStaging: true });
    },
    onSuccess: () => {
      setAgentToken(null);
      platformStorage.remove(AGENT_TOKEN_KEY);
      setSignInIncomplete(false);
      toast(m.linkedin_disconnected());
      void invalidateStatus();
    },
    onError: (error) => toast.error(errorText(error, m.linkedin_connect_error())),
  });

  const askDisconnect = async (id: string) => {
    const yes = await confirm({
      title: m.linkedin_disconnect_title(),
      description: m.linkedin_disconnect_description(),
      confirmLabel: m.linkedin_disconnect(),
      variant: "danger",
    });
    if (yes) disconnect.mutate(id);
  };

  return {
    contactInfoOptIn,
    setContactInfoOptIn,
    connect,
    openWindow,
    resync,
    relogin,
    captcha,
    confirmSignIn,
    disconnect,
    askDisconnect,
  };
}

export type LinkedInActions = ReturnType<typeof useLinkedInActions>;
