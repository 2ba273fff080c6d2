import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { apiClient, apiQueryUtils, errorText } from "../../api";
import { confirm } from "../feedback/confirm";
import { toast } from "../feedback/toast";
import { m } from "../../messages";
import { API_BASE, whatsappAgentBridge } from "../../platform";
import { AgentChannel, type AgentFrame, type AgentSocket } from "./AgentChannel";
import { qrImageDataUrl } from "./qrImage";
import {
  INITIAL_AGENT_VIEW,
  agentNotRunning,
  applyAgentFrame,
  isOnline,
  shownAccount,
  type AgentView,
} from "./whatsappModel";

export const CONNECTION_POLL_MS = 30_000;
export const AGENT_CHECK_MS = 30_000;
export const REFRESH_RESET_MS = 10_000;
export const LOGOUT_GRACE_MS = 3_000;

function failureToast(error: unknown): void {
  toast.error(errorText(error, m.whatsapp_toast_connect_failed()));
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * The WhatsApp connection as the panel follows it: the server's record, the local agent's channel
 * and its checks, and what the panel's buttons do.
 */
export function useWhatsAppAgent(connectSocket?: (url: string) => AgentSocket) {
  const bridge = whatsappAgentBridge;
  const queryClient = useQueryClient();
  const connections = useQuery({
    ...apiQueryUtils.whatsapp.connectionStatus.queryOptions({ input: {} }),
    refetchInterval: CONNECTION_POLL_MS,
  });
  const [view, setView] = useState<AgentView>(INITIAL_AGENT_VIEW);
  const qrImage = useMemo(() => (view.qr === null ? null : qrImageDataUrl(view.qr)), [view.qr]);
  const [refreshBusy, setRefreshBusy] = useState(false);
  const [onlyKnownContacts, setOnlyKnownContacts] = useState(false);
  const channel = useRef<AgentChannel | null>(null);
  // Why no agent runs that this card started: shown in the card until a start succeeds.
  const [agentTrouble, setAgentTrouble] = useState<string | null>(null);
  const startedHere = useRef(false);
  const refreshTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const invalidateStatus = useCallback(
    () => queryClient.invalidateQueries({ queryKey: apiQueryUtils.whatsapp.connectionStatus.key() }),
    [queryClient],
  );

  const onFrame = useCallback(
    (frame: AgentFrame) => {
      setView((current) => applyAgentFrame(current, frame));
      if (frame.type === "status" && frame.status === "connected") void invalidateStatus();
      if (frame.type === "refreshed") {
        setRefreshBusy(false);
        toast.success(frame.reconnecting ? m.whatsapp_toast_reconnecting() : m.whatsapp_toast_up_to_date());
        // The whole namespace: the connection's status and the identities still waiting for a person.
        void queryClient.invalidateQueries({ queryKey: apiQueryUtils.whatsapp.key() });
      }
    },
    [invalidateStatus, queryClient],
  );

  useEffect(() => {
    if (!bridge.available) return;
    const agent = new AgentChannel(onFrame, { connect: connectSocket });
    channel.current = agent;
    agent.start();
    const check = setInterval(() => {
      bridge.isRunning().then(
        (running) => {
          if (running) return;
          setView(agentNotRunning);
          if (startedHere.current) {
            startedHere.current = false;
            setAgentTrouble(m.whatsapp_agent_ended());
          }
        },
        () => {},
      );
    }, AGENT_CHECK_MS);
    return () => {
      clearInterval(check);
      agent.stop();
      channel.current = null;
      if (refreshTimer.current !== null) clearTimeout(refreshTimer.current);
    };
  }, [bridge, onFrame, connectSocket]);

  const connect = useMutation({
    mutationFn: async () => {
      const live = await apiClient.whatsapp.createLive({ onlyKnownContacts, storeMessageText: true });
      try {
        await bridge.start({
          apiUrl: API_BASE,
          agentToken: live.agentToken,
          connectedAccountId: live.connectedAccountId,
        });
      } catch (error) {
        // The shell's own text says why (no node, the agent missing from the installation).
        setAgentTrouble(
          m.whatsapp_agent_not_started({ reason: typeof error === "string" ? error : errorText(error, "") }),
        );
        throw error;
      }
    },
    onSuccess: () => {
      setAgentTrouble(null);
      startedHere.current = true;
      toast.success(m.whatsapp_toast_agent_started());
      void invalidateStatus();
    },
    onError: failureToast,
  });

  const stop = useMutation({
    mutationFn: () => bridge.stop(),
    onSuccess: () => {
      setView((current) => ({ ...current, agentStatus: "disconnected", stats: null }));
      toast(m.whatsapp_toast_stopped());
      void invalidateStatus();
    },
    onError: failureToast,
  });

  const remove = useMutation({
    mutationFn: async (id: string) => {
      if (bridge.available && channel.current?.send("logout")) await wait(LOGOUT_GRACE_MS);
      // The server is told in any case: a local clean-up that fails must not keep the connection alive.
      await bridge.stop().catch(() => {});
      await bridge.clearSession().catch(() => {});
      await apiClient.whatsapp.disconnect({ id, deleteInteractions: false });
    },
    onSuccess: () => {
      setView((current) => ({ ...current, qr: null, agentStatus: "idle" }));
      toast(m.whatsapp_toast_deleted());
      void invalidateStatus();
    },
    onError: failureToast,
  });

  const refresh = () => {
    if (!channel.current?.send("refresh")) {
      toast.error(m.whatsapp_toast_no_agent());
      return;
    }
    setRefreshBusy(true);
    if (refreshTimer.current !== null) clearTimeout(refreshTimer.current);
    refreshTimer.current = setTimeout(() => {
      refreshTimer.current = null;
      setRefreshBusy(false);
    }, REFRESH_RESET_MS);
  };

  const askStop = async () => {
    const yes = await confirm({
      title: m.whatsapp_confirm_stop_title(),
      description: m.whatsapp_confirm_stop_body(),
      confirmLabel: m.whatsapp_disconnect(),
    });
    if (yes) stop.mutate();
  };

  const askDelete = async (id: string) => {
    const yes = await confirm({
      title: m.whatsapp_confirm_delete_title(),
      description: m.whatsapp_confirm_delete_body(),
      confirmLabel: m.whatsapp_delete(),
      variant: "danger",
    });
    if (yes) remove.mutate(id);
  };

  const account = shownAccount(connections.data);
  const online = account ? isOnline(account, Date.now()) : false;

  return {
    bridge,
    view,
    qrImage,
    refreshBusy,
    onlyKnownContacts,
    setOnlyKnownContacts,
    agentTrouble,
    connect,
    stop,
    remove,
    refresh,
    askStop,
    askDelete,
    account,
    online,
  };
}

export type WhatsAppAgent = ReturnType<typeof useWhatsAppAgent>;
