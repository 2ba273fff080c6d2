import { COMMON_ORPC_ERROR_DEFS, ORPCError } from "@orpc/client";
import { isServerErrorReason, ServerErrorData, type ServerErrorReason } from "@pylo/contract";
import { fieldLabel, m } from "../messages";

/** The code of an error reply whose body is not an error object, with a status outside the standard table. */
export const MALFORMED_CODE = "MALFORMED_ERROR_RESPONSE";

// What the RPC library says by itself when a server gives no text of its own: English, never for a user.
const LIBRARY_TEXTS = new Set([
  ...Object.values(COMMON_ORPC_ERROR_DEFS).map((d) => d.message),
  "Input validation failed",
  "Output validation failed",
]);

function isLibraryText(error: ORPCError<string, unknown>): boolean {
  return error.code === MALFORMED_CODE || error.message === error.code || LIBRARY_TEXTS.has(error.message);
}

type RefusalMessage = (inputs: Record<string, string>) => string;

const refusalMessage = (reason: ServerErrorReason) => m[`server_${reason}`] as RefusalMessage;

/** The reason the server gave for refusing a call, when this client knows it. */
export function refusalReason(error: unknown): ServerErrorReason | undefined {
  if (!(error instanceof ORPCError)) return undefined;
  const parsed = ServerErrorData.safeParse(error.data);
  return parsed.success && isServerErrorReason(parsed.data.reason) ? parsed.data.reason : undefined;
}

/** A refusal the server gave a reason for, in the current language; undefined for reasons unknown here. */
function refusalText(data: unknown): string | undefined {
  const parsed = ServerErrorData.safeParse(data);
  if (!parsed.success || !isServerErrorReason(parsed.data.reason)) return undefined;
  const values = Object.entries(parsed.data.params).map(([name, value]) => [
    name,
    typeof value === "object" ? fieldLabel({ key: value.fieldKey, label: value.label }) : String(value),
  ]);
  return refusalMessage(parsed.data.reason)(Object.fromEntries(values));
}

/**
 * The text of a failed call for a toast or an error line: the server's refusal in the current
 * language, else the server's or the client's own message, else the screen's fixed text.
 */
export function errorText(error: unknown, fallback: string): string {
  if (!(error instanceof Error) || !error.message) return fallback;
  if (error instanceof ORPCError) {
    const refusal = refusalText(error.data);
    if (refusal) return refusal;
    if (isLibraryText(error)) return fallback;
  }
  return error.message;
}

// The auth library's error codes a sign-in, sign-up or Google sign-in can answer, in the user's
// language; the library's own texts are English.
const AUTH_CODE_MESSAGES = new Map<string, () => string>([
  ["USER_ALREADY_EXISTS", m.auth_error_email_taken],
  ["USER_ALREADY_EXISTS_USE_ANOTHER_EMAIL", m.auth_error_email_taken],
  ["INVALID_EMAIL_OR_PASSWORD", m.auth_login_wrong_credentials],
  ["INVALID_EMAIL", m.auth_error_email],
  ["INVALID_PASSWORD", m.auth_error_password],
  ["PASSWORD_TOO_SHORT", m.auth_error_password_short],
  ["PASSWORD_TOO_LONG", m.auth_error_password_long],
  ["PROVIDER_NOT_FOUND", m.auth_google_not_set_up],
]);

/**
 * The text of a refused sign-in or sign-up: the server's rate limit or the library's error code
 * in the current language, else the screen's own text (never the library's English).
 */
export function authErrorText(error: { status?: number; code?: string }, fallback: string): string {
  if (error.status === 429) return m.server_sign_in_too_many();
  const message = error.code === undefined ? undefined : AUTH_CODE_MESSAGES.get(error.code);
  return message ? message() : fallback;
}
