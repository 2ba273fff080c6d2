// The one module that knows whether the web client runs inside the desktop program. The build
// resolves "@pylo/platform-impl" to the desktop or the browser implementation.
import { platform } from "@pylo/platform-impl";

export { API_BASE } from "./apiBase";
export { publicWebOrigin } from "./publicOrigin";
export type * from "./types";

export const PLATFORM = platform.flag;
export const platformStorage = platform.platformStorage;
export const platformFetch = platform.platformFetch;
export const openExternal = platform.openExternal;
export const whatsappAgentBridge = platform.whatsappAgentBridge;
export const linkedinBridge = platform.linkedinBridge;
export const localeCookie = platform.localeCookie;
export { getCurrentDeepLinks, onDeepLinks } from "./deepLink";

/** The webview's own text prompt (WebKit shows it as a dialog of the window); null when cancelled. */
export const promptText = (message: string, defaultValue?: string): string | null =>
  window.prompt(message, defaultValue);
export { downloadText } from "./download";

/** Whether the desktop program loaded this page again because the one before it crashed. */
export const pageRecovered = (): boolean =>
  (window as { __PYLO_PAGE_RECOVERED__?: unknown }).__PYLO_PAGE_RECOVERED__ === true;
