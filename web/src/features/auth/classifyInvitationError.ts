import { m } from "../../messages";

export type InvitationErrorState = { state: "used" } | { state: "expired" } | { state: "error"; message: string };

/** Reads what went wrong from the error's text, in either language the server may answer in. */
export function classifyInvitationError(error: unknown): InvitationErrorState {
  const text = (error instanceof Error ? error.message : String(error)).toLowerCase();
  if (text.includes("verwendet") || text.includes("already used")) return { state: "used" };
  if (text.includes("abgelaufen") || text.includes("expired")) return { state: "expired" };
  if (text.includes("gibt es nicht") || text.includes("not found") || text.includes("not_found")) {
    return { state: "error", message: m.invitation_not_found() };
  }
  return { state: "error", message: m.invitation_failed() };
}
