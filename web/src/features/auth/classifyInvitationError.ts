import { errorText, refusalReason } from "../../api";
import { m } from "../../messages";

export type InvitationErrorState = { state: "used" } | { state: "expired" } | { state: "error"; message: string };

/**
 * What went wrong: by the reason the server gave, else from the error's text, in either language a
 * server may answer in. Another refusal with a reason is told in the current language.
 */
export function classifyInvitationError(error: unknown): InvitationErrorState {
  const reason = refusalReason(error);
  if (reason === "invite_used") return { state: "used" };
  if (reason === "invite_expired") return { state: "expired" };
  if (reason === "invite_missing") return { state: "error", message: m.invitation_not_found() };
  if (reason) return { state: "error", message: errorText(error, m.invitation_failed()) };
  const text = (error instanceof Error ? error.message : String(error)).toLowerCase();
  if (text.includes("verwendet") || text.includes("already used")) return { state: "used" };
  if (text.includes("abgelaufen") || text.includes("expired")) return { state: "expired" };
  if (text.includes("gibt es nicht") || text.includes("not found") || text.includes("not_found")) {
    return { state: "error", message: m.invitation_not_found() };
  }
  return { state: "error", message: m.invitation_failed() };
}
