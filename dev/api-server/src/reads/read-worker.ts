import { parentPort, workerData } from "node:worker_threads";
import { onError } from "@orpc/server";
import { StandardRPCHandler } from "@orpc/server/standard";
import { openDatabase } from "../db/db";
import { composedInput } from "../db/text-form";
import { errorReply, failure, inlineReads, type Reads, type ThreadError, type ThreadReply } from "./read-pool";
import { READS, type ReadName } from "./reads";
import { faultLogger, readRouter } from "./rpc-reads";

// A reader thread: its own connection to the database file (WAL lets it read while the main
// thread writes), serving the reads the main thread hands over.

/** A read procedure's call as it came, of a caller whose session the main thread has found. */
export interface ReadCall {
  /** The procedure's path under the RPC prefix. */
  path: string;
  headers: Record<string, string | string[] | undefined>;
  body: string;
  userId: string;
}

/** The HTTP answer to a ReadCall, encoded as the main thread's RPC handler would send it. */
export interface ReadAnswer {
  status: number;
  headers: Record<string, string | string[]>;
  body: string | undefined;
}

export type ReadRequest =
  | { id: number; name: ReadName; args: unknown[] }
  | { id: number; call: ReadCall }
  | { answered: number; error?: ThreadError };

const db = openDatabase((workerData as { dbPath: string }).dbPath);
// Reads only: a slip that would write fails instead of racing the main thread.
db.pragma("query_only = ON");

// A stale Smart List is worked out again by the main thread (a write); the read waits for it.
const asked = new Map<number, { resolve: () => void; reject: (error: unknown) => void }>();
let nextAsk = 0;
const reads: Reads = {
  ...inlineReads(db),
  refreshList: (listId) =>
    new Promise((resolve, reject) => {
      const ask = nextAsk++;
      asked.set(ask, { resolve, reject });
      parentPort!.postMessage({ refresh: listId, ask } satisfies ThreadReply);
    }),
};
const handler = new StandardRPCHandler(readRouter(), {
  interceptors: [onError(faultLogger((line) => parentPort!.postMessage({ log: line } satisfies ThreadReply)))],
  // Every procedure gets its input in one Unicode form, as on the main thread.
  clientInterceptors: [({ next, ...options }) => next({ ...options, input: composedInput(options.input) })],
});

function toHeaders(raw: ReadCall["headers"]): Headers {
  const headers = new Headers();
  for (const [name, value] of Object.entries(raw)) {
    for (const v of Array.isArray(value) ? value : value === undefined ? [] : [value]) headers.append(name, v);
  }
  return headers;
}

async function answer(call: ReadCall): Promise<ReadAnswer> {
  const { response } = await handler.handle(
    {
      method: "POST",
      url: new URL(`http://localhost/${call.path}`),
      headers: call.headers,
      // As the Node adapter reads a JSON body: an empty one is no input.
      body: async () => (call.body ? JSON.parse(call.body) : undefined),
      signal: undefined,
    },
    { context: { db, headers: toHeaders(call.headers), userId: call.userId, reads } },
  );
  if (!response) throw new Error(`no read procedure at ${call.path}`);
  const headers: ReadAnswer["headers"] = {};
  for (const [name, value] of Object.entries(response.headers)) {
    if (value !== undefined && name !== "content-type" && name !== "content-disposition") headers[name] = value;
  }
  if (response.body === undefined) return { status: response.status, headers, body: undefined };
  headers["content-type"] = "application/json";
  return { status: response.status, headers, body: JSON.stringify(response.body) };
}

parentPort!.on("message", async (request: ReadRequest) => {
  if ("answered" in request) {
    const waiting = asked.get(request.answered);
    asked.delete(request.answered);
    if (request.error) waiting?.reject(failure(request.error));
    else waiting?.resolve();
    return;
  }
  const { id } = request;
  let reply: ThreadReply;
  try {
    if ("call" in request) {
      reply = { id, value: await answer(request.call) };
    } else {
      const read = READS[request.name] as (db: unknown, ...args: unknown[]) => unknown;
      reply = { id, value: read(db, ...request.args) };
    }
  } catch (error) {
    reply = { id, error: errorReply(error) };
  }
  parentPort!.postMessage(reply);
});
parentPort!.postMessage({ ready: true } satisfies ThreadReply);
