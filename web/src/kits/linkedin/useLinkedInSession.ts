import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useRef, useState } from "react";
import { apiClient, apiQueryUtils, linkedInAgentEndpoints } from "../../api";
import { toast } from "../feedback/toast";
import { m } from "../../messages";
import { API_BASE, linkedinBridge, platformStorage } from "../../platform";
import {
  cooldownEnd,
  identityUrnOf,
  panelConnection,
  sendLinkedInHeartbeat,
  waitForLinkedInLogin,
  type CancelHandle,
  AGENT_TOKEN_KEY,
} from "./linkedinSession";
import { startSyncLoop, tickInterval } from "./linkedinSyncRunner";

export const STATUS_POLL_MS = 30_000;

// The reports go out with the page's own fetch (the server admits the program's origin), not the shell's.
const pageFetch: typeof fetch = (input, init) => window.fetch(input, init);
const agentEndpoints = (connectedAccountId: string, agentToken: string) =>
  linkedInAgentEndpoints({ apiBase: API_BASE, fetch: pageFetch, connectedAccountId, agentToken });

/**
 * The LinkedIn connection as the panel follows it: status and progress from the server, the agent
 * token, the wait for a sign-in in the LinkedIn window, and the sync loop while the panel is shown.
 */
export function useLinkedInSession() {
  const bridge = linkedinBridge;
  const queryClient = useQueryClient();
  const statusQuery = useQuery({
    ...apiQueryUtils.linkedin.connectionStatus.queryOptions({ input: {} }),
    refetchInterval: STATUS_POLL_MS,
  });
  const progressQuery = useQuery({
    ...apiQueryUtils.linkedin.progress.queryOptions({ input: {} }),
    refetchInterval: STATUS_POLL_MS,
  });
  const connection = panelConnection(statusQuery.data);

  const [agentToken, setAgentToken] = useState<string | null>(() => platformStorage.get(AGENT_TOKEN_KEY) || null);
  const [signInIncomplete, setSignInIncomplete] = useState(false);
  const [waiting, setWaiting] = useState(false);
  const currentWait = useRef<CancelHandle | null>(null);

  // A sign-in wait outlives renders; it acts on the connection and token as they are when it ends.
  const latest = useRef({ connection, agentToken });
  latest.current = { connection, agentToken };

  const invalidate = useCallback(
    (...keys: readonly unknown[][]) => Promise.all(keys.map((queryKey) => queryClient.invalidateQueries({ queryKey }))),
    [queryClient],
  );
  const invalidateStatus = useCallback(() => invalidate(apiQueryUtils.linkedin.connectionStatus.key()), [invalidate]);

  const markLinkedInActive = useCallback(
    async (identity: unknown) => {
      const { connection: current, agentToken: token } = latest.current;
      if (!current || !token) return;
      const externalAccountId = identityUrnOf(identity);
      try {
        await agentEndpoints(current.id, token).reportStatus({
          connectedAccountId: current.id,
          status: "active",
          deviceName: "Desktop",
          needsRelogin: false,
          needsCaptcha: false,
          ...(externalAccountId ? { externalAccountId } : {}),
        });
      } catch {
        return;
      }
      await bridge.hide().catch(() => undefined);
      setSignInIncomplete(false);
      toast.success(m.linkedin_session_active());
      await invalidate(apiQueryUtils.linkedin.connectionStatus.key(), apiQueryUtils.linkedin.progress.key());
    },
    [bridge, invalidate],
  );

  const watchLinkedInSignIn = useCallback(async () => {
    if (currentWait.current) currentWait.current.cancelled = true;
    const handle: CancelHandle = { cancelled: false };
    currentWait.current = handle;
    setWaiting(true);
    setSignInIncomplete(false);
    try {
      const outcome = await waitForLinkedInLogin(bridge, handle);
      if (handle.cancelled) return;
      if (outcome.kind === "logged_in") {
        await markLinkedInActive(outcome.identity);
      } else if (outcome.kind === "closed") {
        setSignInIncomplete(true);
        toast(m.linkedin_signin_incomplete());
      }
    } finally {
      if (currentWait.current === handle) {
        currentWait.current = null;
        setWaiting(false);
      }
    }
  }, [bridge, markLinkedInActive]);

  useEffect(
    () => () => {
      if (currentWait.current) currentWait.current.cancelled = true;
    },
    [],
  );

  // The sync loop restarts whenever what it depends on changes, the connection compared by content.
  const now = Date.now();
  const cooldownActive = connection !== null && cooldownEnd(connection, now) !== null;
  const connectionKey = connection ? JSON.stringify(connection) : null;
  useEffect(() => {
    const current = latest.current.connection;
    if (!bridge.available || !current || !agentToken) return;
    const endpoints = agentEndpoints(current.id, agentToken);
    return startSyncLoop({
      view: {
        status: current.status,
        cooldownActive,
        needsRelogin: current.settings.needsRelogin === true,
        needsCaptcha: current.settings.needsCaptcha === true,
      },
      context: {
        connectedAccountId: current.id,
        bridge,
        api: apiClient,
        photos: endpoints,
      },
      storage: platformStorage,
      tickIntervalMs: tickInterval(import.meta.env.VITE_PYLO_LINKEDIN_TICK_MS),
      // The freshest record: a flag the runner's pause has just set must not be reported as cleared.
      heartbeat: () => sendLinkedInHeartbeat(latest.current.connection ?? current, endpoints, bridge),
      onNeedsRelogin: () => toast(m.linkedin_session_expired()),
      onNeedsCaptcha: () => toast(m.linkedin_captcha_required()),
      onTaskRan: () =>
        void invalidate(apiQueryUtils.linkedin.progress.key(), apiQueryUtils.linkedin.connectionStatus.key()),
    });
  }, [bridge, agentToken, cooldownActive, connectionKey, invalidate]);

  return {
    bridge,
    connection,
    now,
    progress: progressQuery.data?.staging,
    latest,
    waiting,
    signInIncomplete,
    setSignInIncomplete,
    setAgentToken,
    invalidate,
    invalidateStatus,
    markLinkedInActive,
    watchLinkedInSignIn,
  };
}

export type LinkedInSession = ReturnType<typeof useLinkedInSession>;
