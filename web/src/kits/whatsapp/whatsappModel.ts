import type { WhatsAppConnection } from "@pylo/contract";
import type { AgentFrame, AgentStats } from "./AgentChannel";

// What the WhatsApp panel shows, from the server's rows and the agent's frames.

/** An agent counts as online while its last report is younger than this. */
export const ONLINE_WINDOW_MS = 90_000;
export const LAST_ERROR_MAX_CHARS = 120;

const ACTIVE_AGENT_STATES = new Set(["starting", "qr", "connecting", "connected"]);

export interface AgentView {
  /** "idle" until the agent says otherwise, then the agent's own status word. */
  agentStatus: string;
  stats: AgentStats | null;
  qr: string | null;
}

export const INITIAL_AGENT_VIEW: AgentView = { agentStatus: "idle", stats: null, qr: null };

export function isAgentActive(status: string): boolean {
  return ACTIVE_AGENT_STATES.has(status);
}

/** The live connection if there is one, else the first that is not revoked. */
export function shownAccount(rows: readonly WhatsAppConnection[] | undefined): WhatsAppConnection | null {
  if (!rows) return null;
  return (
    rows.find((r) => (r.externalAccountId ?? "").startsWith("live:")) ??
    rows.find((r) => r.status !== "revoked") ??
    null
  );
}

export function isOnline(account: WhatsAppConnection, now: number): boolean {
  if (account.status !== "active" || !account.settings.lastSeenAt) return false;
  const seen = Date.parse(account.settings.lastSeenAt);
  return Number.isFinite(seen) && now - seen < ONLINE_WINDOW_MS;
}

/** A WhatsApp id "jid:4915…" reads as the phone number "+4915…". */
export function displayAccountId(externalAccountId: string | null): string {
  const id = externalAccountId ?? "";
  return id.startsWith("jid:") ? `+${id.slice(4)}` : id;
}

export function shortError(error: string): string {
  return error.slice(0, LAST_ERROR_MAX_CHARS);
}

export type BadgeKind = "active" | "waiting" | "disconnected";

export function badgeKind(
  bridgeAvailable: boolean,
  account: WhatsAppConnection,
  agentStatus: string,
  online: boolean,
): BadgeKind {
  if (!bridgeAvailable) return online ? "active" : "disconnected";
  if (account.status === "active" || agentStatus === "connected") return "active";
  if (account.status === "pending" || agentStatus === "qr") return "waiting";
  return "disconnected";
}

/** The view after one agent frame; "refreshed" changes nothing here (the panel toasts). */
export function applyAgentFrame(view: AgentView, frame: AgentFrame): AgentView {
  switch (frame.type) {
    case "stats":
      return { ...view, stats: { queued: frame.queued, flushed: frame.flushed, lastError: frame.lastError } };
    case "qr":
      return { ...view, qr: frame.qr, agentStatus: "qr" };
    case "status":
      return frame.status === "connected"
        ? { ...view, agentStatus: frame.status, qr: null }
        : { ...view, agentStatus: frame.status };
    case "refreshed":
      return view;
  }
}

/** The shell says no agent runs: the stats are stale, and an agent that was seen is gone. */
export function agentNotRunning(view: AgentView): AgentView {
  return { ...view, stats: null, agentStatus: view.agentStatus === "idle" ? "idle" : "disconnected" };
}
