import { Worker } from "node:worker_threads";
import { ORPCError } from "@orpc/server";
import type { Db } from "../db/db";
import type { ReadAnswer, ReadCall, ReadRequest } from "./read-worker";
import { READS, type ReadArgs, type ReadName, type ReadResult } from "./reads";
import { materializeIfStale } from "../lists/list-members";

/** Serves the heavy reads, off the main thread where there are reader threads. */
export interface Reads {
  run<N extends ReadName>(name: N, ...args: ReadArgs<N>): Promise<Awaited<ReadResult<N>>>;
  /**
   * Answers a call of one of the read procedures whole in a reader thread; none where the reads
   * run on the main thread.
   */
  answer: ((call: ReadCall) => Promise<ReadAnswer>) | undefined;
  /**
   * Works a stale Smart List's members out again before a read of its page. That is a write, which
   * a reader thread asks the main thread for.
   */
  refreshList(listId: string): Promise<void>;
  /** Starts the reader threads not running yet; settles once each has loaded and opened its connection. */
  ready(): Promise<void>;
  close(): Promise<void>;
}

type DistributiveOmit<T, K extends PropertyKey> = T extends unknown ? Omit<T, K> : never;

interface Reader {
  worker: Worker;
  ready: Promise<void>;
  pending: Map<number, { resolve: (value: unknown) => void; reject: (error: unknown) => void }>;
}

/** A refusal or fault as it crosses between threads. */
export interface ThreadError {
  message: string;
  code?: string;
  status?: number;
  data?: unknown;
}

/** What a reader or the writer thread posts to the main thread; a reader also asks it to refresh a list. */
export type ThreadReply =
  | { ready: true }
  | { log: string }
  | { id: number; value: unknown }
  | { id: number; error: ThreadError }
  | { refresh: string; ask: number };

/** An error thrown in a thread, as plain data; a refusal keeps its code, status and data. */
export const errorReply = (error: unknown): ThreadError =>
  error instanceof ORPCError
    ? { message: error.message, code: error.code, status: error.status, data: error.data }
    : { message: error instanceof Error ? error.message : String(error) };

/** The error a thread's reply stands for, thrown again on the main thread. */
export function failure(error: ThreadError): Error {
  return error.code
    ? new ORPCError(error.code, { message: error.message, status: error.status, data: error.data })
    : new Error(error.message);
}

/** The reads served on `db` itself, in the calling thread. */
export function inlineReads(db: Db): Reads {
  return {
    run: async (name, ...args) => (READS[name] as (db: Db, ...a: unknown[]) => never)(db, ...args),
    answer: undefined,
    refreshList: async (listId) => materializeIfStale(db, listId),
    ready: async () => {},
    close: async () => {},
  };
}

/**
 * Up to `threads` reader threads, each with its own connection to the file at `dbPath`; a read
 * goes to the thread with the fewest waiting. They start on `ready()` or, one per read, as reads
 * come: a server seeded first starts them after the seed, so their connections load the planner's
 * statistics of the seeded data, and a server that never serves a heavy read starts none.
 * With no threads (or an in-memory database, which other connections cannot open) the reads run
 * on `db` itself.
 */
export function createReads(
  db: Db,
  dbPath: string,
  threads: number,
  log: (line: string) => void = () => {},
  refreshList: (listId: string) => Promise<void> = async (listId) => materializeIfStale(db, listId),
): Reads {
  if (threads <= 0 || dbPath === ":memory:") return { ...inlineReads(db), refreshList };
  const readers: Reader[] = [];
  let nextId = 0;
  const start = (): Reader => {
    const worker = new Worker(new URL("./read-worker-boot.mjs", import.meta.url), { workerData: { dbPath } });
    const reader: Reader = {
      worker,
      ready: new Promise((resolve, reject) => {
        worker.once("error", reject);
        worker.on("message", (reply: ThreadReply) => "ready" in reply && resolve());
      }),
      pending: new Map(),
    };
    // A thread that fails to load fails its reads too; nobody need wait for it to be ready.
    reader.ready.catch(() => {});
    worker.on("message", (reply: ThreadReply) => {
      if ("ready" in reply) return;
      if ("log" in reply) return log(reply.log);
      if ("refresh" in reply) {
        const { ask } = reply;
        refreshList(reply.refresh).then(
          () => worker.postMessage({ answered: ask } satisfies ReadRequest),
          (error: unknown) => worker.postMessage({ answered: ask, error: errorReply(error) } satisfies ReadRequest),
        );
        return;
      }
      const waiting = reader.pending.get(reply.id);
      reader.pending.delete(reply.id);
      if ("error" in reply) waiting?.reject(failure(reply.error));
      else waiting?.resolve(reply.value);
    });
    // A thread that dies takes its reads with it; the next read starts a fresh one in its place.
    const fail = (error: unknown) => {
      const at = readers.indexOf(reader);
      if (at >= 0) readers.splice(at, 1);
      for (const { reject } of reader.pending.values()) reject(error);
      reader.pending.clear();
    };
    reader.worker.on("error", fail);
    reader.worker.on("exit", (code) => fail(new Error(`reader thread stopped (${code})`)));
    readers.push(reader);
    return reader;
  };
  const pick = (): Reader =>
    readers.length < threads ? start() : readers.reduce((a, b) => (b.pending.size < a.pending.size ? b : a));
  const send = (request: DistributiveOmit<Extract<ReadRequest, { id: number }>, "id">) => {
    const reader = pick();
    const id = nextId++;
    return new Promise<never>((resolve, reject) => {
      reader.pending.set(id, { resolve: resolve as (value: unknown) => void, reject });
      reader.worker.postMessage({ ...request, id } satisfies ReadRequest);
    });
  };
  return {
    run: (name, ...args) => send({ name, args }),
    answer: (call) => send({ call }),
    refreshList,
    ready: async () => {
      while (readers.length < threads) start();
      await Promise.all(readers.map((r) => r.ready));
    },
    close: async () => {
      await Promise.all(readers.splice(0).map((r) => r.worker.terminate()));
    },
  };
}
