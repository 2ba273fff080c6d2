import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { apiClient, apiQueryUtils, linkedInAgentEndpoints, errorText } from "../../api";
import { confirm } from "../feedback/confirm";
import { toast } from "../feedback/toast";
import type { LinkedInConnection } from "@pylo/contract";
import { m } from "../../messages";
import { API_BASE, linkedinBridge, platformStorage, type LinkedinWindowMode } from "../../platform";
import { Badge, Button, Card, Checkbox } from "../../ui";
import {
  cooldownEnd,
  identityUrnOf,
  isOnline,
  panelConnection,
  pingLinkedIn,
  sendLinkedInHeartbeat,
  waitForLinkedInLogin,
  type CancelHandle,
  AGENT_TOKEN_KEY,
} from "./linkedinSession";
import { startSyncLoop, tickInterval } from "./linkedinSyncRunner";
import styles from "./LinkedInPanel.module.css";

export const STATUS_POLL_MS = 30_000;

// The reports go out with the page's own fetch (the server admits the program's origin), not the shell's.
const pageFetch: typeof fetch = (input, init) => window.fetch(input, init);
const agentEndpoints = (connectedAccountId: string, agentToken: string) =>
  linkedInAgentEndpoints({ apiBase: API_BASE, fetch: pageFetch, connectedAccountId, agentToken });

/**
 * The LinkedIn card of the connected-accounts page: connects the account, guides the sign-in in the
 * LinkedIn window, shows whether the desktop program is online and why the sync is paused, and
 * hosts the sync loop while it is shown.
 */
export function LinkedInPanel() {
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

  const [contactInfoOptIn, setContactInfoOptIn] = useState(false);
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

  return (
    <Card className={styles.panel}>
      <div className={styles.body}>
        <div>
          <div className={styles.title}>{m.linkedin_title()}</div>
          <p className={styles.intro}>{m.linkedin_intro()}</p>
        </div>
        {!bridge.available && <p className={styles.note}>{m.linkedin_desktop_only()}</p>}
        {connection === null ? (
          bridge.available && (
            <>
              <Checkbox
                label={m.linkedin_contact_info_opt_in()}
                checked={contactInfoOptIn}
                onCheckedChange={setContactInfoOptIn}
              />
              <div className={styles.actions}>
                <Button onClick={() => connect.mutate()} loading={connect.isPending} disabled={waiting}>
                  {m.linkedin_connect()}
                </Button>
              </div>
            </>
          )
        ) : (
          <ConnectionView
            connection={connection}
            now={now}
            progress={progressQuery.data?.staging}
            waiting={waiting}
            signInIncomplete={signInIncomplete}
            actions={
              bridge.available ? (
                <div className={styles.actions}>
                  <Button variant="secondary" onClick={() => openWindow.mutate()} disabled={openWindow.isPending}>
                    {m.linkedin_open_window()}
                  </Button>
                  {connection.status === "active" && (
                    <Button variant="secondary" onClick={() => resync.mutate()} loading={resync.isPending}>
                      {m.linkedin_resync()}
                    </Button>
                  )}
                  {connection.status === "pending" && (
                    <Button onClick={() => void confirmSignIn()} disabled={waiting}>
                      {m.linkedin_confirm_signin()}
                    </Button>
                  )}
                  {connection.settings.needsRelogin && (
                    <Button onClick={() => relogin.mutate()} disabled={relogin.isPending}>
                      {m.linkedin_relogin()}
                    </Button>
                  )}
                  {connection.settings.needsCaptcha && (
                    <Button onClick={() => captcha.mutate()} disabled={captcha.isPending}>
                      {m.linkedin_captcha()}
                    </Button>
                  )}
                  <Button
                    variant="secondary"
                    onClick={() => void askDisconnect(connection.id)}
                    loading={disconnect.isPending}
                  >
                    {m.linkedin_disconnect()}
                  </Button>
                </div>
              ) : (
                <p className={styles.desktopHint}>{m.linkedin_desktop_actions()}</p>
              )
            }
          />
        )}
      </div>
    </Card>
  );
}

interface ConnectionViewProps {
  connection: LinkedInConnection;
  now: number;
  progress: { total?: number; enriched?: number; review?: number } | undefined;
  waiting: boolean;
  signInIncomplete: boolean;
  actions: ReactNode;
}

function ConnectionView({ connection, now, progress, waiting, signInIncomplete, actions }: ConnectionViewProps) {
  const { settings } = connection;
  const online = isOnline(connection, now);
  const cooldown = cooldownEnd(connection, now);
  const pauseLine = settings.needsRelogin
    ? m.linkedin_paused_relogin()
    : settings.needsCaptcha
      ? m.linkedin_paused_captcha()
      : cooldown !== null
        ? // The system's own date format, not the chosen language's.
          m.linkedin_paused_cooldown({ until: new Date(cooldown).toLocaleString() })
        : null;
  return (
    <>
      <div className={styles.row}>
        <Badge tone={online ? "green" : "neutral"}>
          {online
            ? m.linkedin_badge_online()
            : connection.status === "pending"
              ? m.linkedin_badge_pending()
              : m.linkedin_badge_offline()}
        </Badge>
        {settings.deviceName && <span className={styles.device}>{settings.deviceName}</span>}
      </div>
      {waiting && <p className={styles.line}>{m.linkedin_waiting()}</p>}
      {signInIncomplete && connection.status === "pending" && (
        <p className={styles.line}>{m.linkedin_signin_incomplete()}</p>
      )}
      {pauseLine && <p className={styles.line}>{pauseLine}</p>}
      {progress && (
        <p className={styles.progress}>
          {m.linkedin_progress({
            nDiscovered: progress.total ?? 0,
            nEnriched: progress.enriched ?? 0,
            discovered: progress.total ?? 0,
            enriched: progress.enriched ?? 0,
            review: progress.review ?? 0,
          })}
        </p>
      )}
      {actions}
      <p className={styles.footnote}>{m.linkedin_footnote()}</p>
    </>
  );
}
