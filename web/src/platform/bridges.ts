import { m } from "../messages/paraglide/messages.js";
import { invoke } from "./ipc";
import type { LinkedinBridge, LinkedinSessionStatus, WhatsappAgentBridge } from "./types";

// The shell's native commands this client calls, named as the shell names them (a desktop unit
// test compares this list with the shell's own).
export const nativeCommand = {
  startWhatsappAgent: "start_whatsapp_agent",
  stopWhatsappAgent: "stop_whatsapp_agent",
  clearWhatsappSession: "clear_whatsapp_session",
  whatsappAgentRunning: "whatsapp_agent_running",
  openLinkedinWindow: "open_linkedin_window",
  hideLinkedinWindow: "hide_linkedin_window",
  clearLinkedinSession: "clear_linkedin_session",
  linkedinWindowOpen: "linkedin_window_open",
  linkedinSessionStatus: "linkedin_session_status",
  linkedinVoyagerCall: "linkedin_voyager_call",
  linkedinVoyagerFetch: "linkedin_voyager_fetch",
  linkedinDownload: "linkedin_download",
} as const;

// Thin wrappers: answers and error texts pass through untouched; the callers decide.

export const desktopWhatsappAgentBridge: WhatsappAgentBridge = {
  available: true,
  start: ({ apiUrl, agentToken, connectedAccountId }) =>
    invoke(nativeCommand.startWhatsappAgent, { apiUrl, agentToken, connectedAccountId }),
  stop: () => invoke(nativeCommand.stopWhatsappAgent, {}),
  clearSession: () => invoke(nativeCommand.clearWhatsappSession, {}),
  isRunning: () => invoke(nativeCommand.whatsappAgentRunning, {}) as Promise<boolean>,
};

export const desktopLinkedinBridge: LinkedinBridge = {
  available: true,
  openLogin: (options) => invoke(nativeCommand.openLinkedinWindow, { mode: options?.mode ?? "login" }),
  hide: () => invoke(nativeCommand.hideLinkedinWindow, {}),
  clearSession: () => invoke(nativeCommand.clearLinkedinSession, {}),
  isOpen: () => invoke(nativeCommand.linkedinWindowOpen, {}) as Promise<boolean>,
  sessionStatus: () => invoke(nativeCommand.linkedinSessionStatus, {}) as Promise<LinkedinSessionStatus>,
  voyagerCall: (op, args) => invoke(nativeCommand.linkedinVoyagerCall, { op, args: args ?? {} }),
  voyagerFetch: (path) => invoke(nativeCommand.linkedinVoyagerFetch, { path }),
  voyagerDownload: (url) => invoke(nativeCommand.linkedinDownload, { url }),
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
