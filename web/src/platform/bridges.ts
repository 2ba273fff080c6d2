import { m } from "../messages/paraglide/messages.js";
import { invoke } from "./ipc";
import type { LinkedinBridge, LinkedinSessionStatus, WhatsappAgentBridge } from "./types";

// Thin wrappers: answers and error texts pass through untouched; the callers decide.

export const desktopWhatsappAgentBridge: WhatsappAgentBridge = {
  available: true,
  start: ({ apiUrl, agentToken, connectedAccountId }) =>
    invoke("start_whatsapp_agent", { apiUrl, agentToken, connectedAccountId }),
  stop: () => invoke("stop_whatsapp_agent", {}),
  clearSession: () => invoke("clear_whatsapp_session", {}),
  isRunning: () => invoke("whatsapp_agent_running", {}) as Promise<boolean>,
};

export const desktopLinkedinBridge: LinkedinBridge = {
  available: true,
  openLogin: (options) => invoke("open_linkedin_window", { mode: options?.mode ?? "login" }),
  hide: () => invoke("hide_linkedin_window", {}),
  clearSession: () => invoke("clear_linkedin_session", {}),
  isOpen: () => invoke("linkedin_window_open", {}) as Promise<boolean>,
  sessionStatus: () => invoke("linkedin_session_status", {}) as Promise<LinkedinSessionStatus>,
  voyagerCall: (op, args) => invoke("linkedin_voyager_call", { op, args: args ?? {} }),
  voyagerFetch: (path) => invoke("linkedin_voyager_fetch", { path }),
  voyagerDownload: (url) => invoke("linkedin_download", { url }),
};

function unavailable(): Promise<never> {
  return Promise.reject(m.platform_desktop_only());
}

export const unavailableWhatsappAgentBridge: WhatsappAgentBridge = {
  available: false,
  start: unavailable,
  stop: unavailable,
  clearSession: unavailable,
  isRunning: unavailable,
};

export const unavailableLinkedinBridge: LinkedinBridge = {
  available: false,
  openLogin: unavailable,
  hide: unavailable,
  clearSession: unavailable,
  isOpen: unavailable,
  sessionStatus: unavailable,
  voyagerCall: unavailable,
  voyagerFetch: unavailable,
  voyagerDownload: unavailable,
};
