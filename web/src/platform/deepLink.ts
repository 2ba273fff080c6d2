import { invoke } from "./ipc";
import { m } from "../messages/paraglide/messages.js";

// The deep-link facility of the desktop program: the addresses it was started with, and an event
// for each batch of addresses it receives while it runs.

export const DEEP_LINK_EVENT = "deep-link://new-url";

function asAddresses(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((item): item is string => typeof item === "string") : [];
}

/** The addresses the program was opened with; empty when there were none. */
export async function getCurrentDeepLinks(): Promise<string[]> {
  return asAddresses(await invoke("plugin:deep-link|get_current", {}));
}

/** Subscribes to addresses arriving while the program runs; resolves with the unsubscribe. */
export function onDeepLinks(handler: (addresses: string[]) => void): Promise<() => Promise<void>> {
  const ipc = window.__PYLO_IPC__;
  if (!ipc) return Promise.reject(m.platform_bridge_missing());
  return ipc.listen(DEEP_LINK_EVENT, (payload) => handler(asAddresses(payload)));
}
