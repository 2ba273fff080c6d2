import { COMMON_ORPC_ERROR_DEFS, ORPCError } from "@orpc/client";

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

/**
 * The text of a failed call for a toast or an error line: the server's or the client's own message,
 * else the screen's fixed text.
 */
export function errorText(error: unknown, fallback: string): string {
  if (!(error instanceof Error) || !error.message) return fallback;
  if (error instanceof ORPCError && isLibraryText(error)) return fallback;
  return error.message;
}
