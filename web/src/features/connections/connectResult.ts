import { m } from "../../messages";

export interface ConnectResultToast {
  kind: "success" | "error";
  text: string;
}

// Resolved once, in the language current when the page's code is loaded.
export const connectResultToasts: Readonly<Record<string, ConnectResultToast>> = {
  ok: { kind: "success", text: m.connections_connect_ok() },
  denied: { kind: "error", text: m.connections_connect_denied() },
  "invalid-state": { kind: "error", text: m.connections_connect_invalid_state() },
  error: { kind: "error", text: m.connections_connect_error() },
};

/** The toast for a consent outcome; none for a value the server never sends. */
export function connectResultToast(value: string | undefined): ConnectResultToast | undefined {
  return value !== undefined && Object.hasOwn(connectResultToasts, value) ? connectResultToasts[value] : undefined;
}
