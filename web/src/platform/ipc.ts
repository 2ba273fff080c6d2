import { m } from "../messages/paraglide/messages.js";

// The shell's command bridge as the page sees it: a document-start script of the desktop program
// puts it on the top frame's window. It is absent in a plain browser.

export interface PyloIpc {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => Promise<void>>;
}

declare global {
  interface Window {
    __PYLO_IPC__?: PyloIpc;
  }
}

/** Looked up at every call, so a bridge installed after this module loaded is still found. */
export function invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown> {
  const ipc = window.__PYLO_IPC__;
  if (!ipc) return Promise.reject(m.platform_bridge_missing());
  return ipc.invoke(cmd, args);
}
