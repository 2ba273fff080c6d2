import { ORPCError } from "@orpc/server";
import {
  fillText,
  SERVER_ERRORS,
  type ServerErrorData,
  type ServerErrorParams,
  type ServerErrorReason,
} from "@pylo/contract";

// GONE is not among the RPC library's own codes, so it brings its status along.
const STATUS: Partial<Record<string, number>> = { GONE: 410 };

type ParamArgs<R extends ServerErrorReason> = keyof ServerErrorParams<R> extends never
  ? [params?: Record<string, never>, extra?: Record<string, unknown>]
  : [params: ServerErrorParams<R>, extra?: Record<string, unknown>];

/**
 * The error refusing a call for `reason`: its code and German text from the shared list, the reason
 * and its values in the data for clients to say it in their own language. `extra` goes beside them.
 */
export function refusal<R extends ServerErrorReason>(reason: R, ...[params, extra]: ParamArgs<R>) {
  const [code, text] = SERVER_ERRORS[reason];
  const values = (params ?? {}) as ServerErrorData["params"];
  const data: ServerErrorData = { ...extra, reason, params: values };
  return new ORPCError(code, { status: STATUS[code], message: fillText(text, values), data });
}
