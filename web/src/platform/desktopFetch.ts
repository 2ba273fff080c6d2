import { m } from "../messages/paraglide/messages.js";
import { invoke } from "./ipc";
import type { FacilityOptions, PlatformFetch } from "./types";

const NULL_BODY_STATUSES = new Set([101, 103, 204, 205, 304]);

function cancelled(): DOMException {
  return new DOMException("Request cancelled", "AbortError");
}

// The facility rejects with its error text; callers expect an Error, as from a failed fetch.
function asError(reason: unknown): Error {
  if (reason instanceof Error) return reason;
  return new TypeError(typeof reason === "string" ? reason : String(reason));
}

function fireAndForget(cmd: string, rid: number): void {
  invoke(cmd, { rid }).catch(() => {});
}

interface SendAnswer {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  rid: number;
}

/** A web request with the standard fetch contract, carried out by the shell's HTTP facility. */
export const desktopFetch: PlatformFetch = async (input, init = {}) => {
  const { maxRedirections, connectTimeout, proxy, danger, ...requestInit } = init as RequestInit & FacilityOptions;
  const signal = requestInit.signal ?? (input instanceof Request ? input.signal : undefined);
  if (signal?.aborted) throw cancelled();

  const request = new Request(input, requestInit);
  const given = new Headers(requestInit.headers);
  const headers: [string, string][] = [];
  given.forEach((value, name) => headers.push([name, value]));
  request.headers.forEach((value, name) => {
    if (!given.has(name)) headers.push([name, value]);
  });
  const body = new Uint8Array(await request.arrayBuffer());

  const rid = (await invoke("plugin:http|fetch", {
    clientConfig: {
      method: request.method,
      url: request.url,
      headers,
      data: body.byteLength > 0 ? body : null,
      maxRedirections,
      connectTimeout,
      proxy,
      danger,
    },
  }).catch((reason) => {
    throw asError(reason);
  })) as number;

  if (signal?.aborted) {
    fireAndForget("plugin:http|fetch_cancel", rid);
    throw cancelled();
  }

  let rejectSend: (reason: unknown) => void = () => {};
  const abortedWhileSending = new Promise<never>((_, reject) => (rejectSend = reject));
  const cancelRequest = () => {
    fireAndForget("plugin:http|fetch_cancel", rid);
    rejectSend(cancelled());
  };
  signal?.addEventListener("abort", cancelRequest, { once: true });

  let answer: SendAnswer;
  try {
    answer = (await Promise.race([
      invoke("plugin:http|fetch_send", { rid }).catch((reason) => {
        throw asError(reason);
      }),
      abortedWhileSending,
    ])) as SendAnswer;
  } finally {
    signal?.removeEventListener("abort", cancelRequest);
  }

  const responseHeaders = new Headers(answer.headers);
  const responseInit = { status: answer.status, statusText: answer.statusText, headers: responseHeaders };
  const stream = NULL_BODY_STATUSES.has(answer.status) ? null : bodyStream(answer.rid, signal);
  return withUrl(new Response(stream, responseInit), answer.url);
};

function bodyStream(bodyRid: number, signal: AbortSignal | undefined): ReadableStream<Uint8Array> {
  let done = false;
  let onAbort = () => {};
  const finish = (cancelBody: boolean) => {
    if (done) return;
    done = true;
    signal?.removeEventListener("abort", onAbort);
    if (cancelBody) fireAndForget("plugin:http|fetch_cancel_body", bodyRid);
  };

  return new ReadableStream<Uint8Array>(
    {
      start(controller) {
        onAbort = () => {
          if (done) return;
          finish(true);
          controller.error(cancelled());
        };
        if (signal?.aborted) onAbort();
        else signal?.addEventListener("abort", onAbort, { once: true });
      },
      // The stream calls pull again only after the previous one settled, so reads never overlap.
      async pull(controller) {
        let piece: Uint8Array;
        try {
          const answer = await invoke("plugin:http|fetch_read_body", { rid: bodyRid });
          piece = toBytes(answer);
        } catch (reason) {
          if (done) return;
          finish(true);
          controller.error(asError(reason));
          return;
        }
        if (done) return;
        const flag = piece.length > 0 ? piece[piece.length - 1] : 1;
        if (flag === 1) {
          finish(false);
          controller.close();
        } else {
          controller.enqueue(piece.slice(0, -1));
        }
      },
      cancel() {
        finish(true);
      },
    },
    { highWaterMark: 0 },
  );
}

function toBytes(answer: unknown): Uint8Array {
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  if (ArrayBuffer.isView(answer)) return new Uint8Array(answer.buffer, answer.byteOffset, answer.byteLength);
  throw new TypeError(m.platform_bad_body_piece());
}

// A constructed Response has an empty url; the facility's answer knows the final address.
function withUrl(response: Response, url: string): Response {
  const clone = response.clone.bind(response);
  Object.defineProperty(response, "url", { value: url });
  Object.defineProperty(response, "clone", { value: () => withUrl(clone(), url) });
  return response;
}
