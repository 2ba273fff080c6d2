import { Worker } from "node:worker_threads";
import type { Db } from "../db/db";
import { failure, type ThreadReply } from "../reads/read-pool";
import type { WriteRequest } from "./write-worker";
import { WRITES, type WriteArgs, type WriteName, type WriteResult } from "./writes";

/** Runs the long writes, off the main thread where there is a writer thread. */
export interface Writes {
  run<N extends WriteName>(name: N, ...args: WriteArgs<N>): Promise<WriteResult<N>>;
  /**
   * Settles once no long write is running. The main thread's own writes wait for this instead of
   * for the file's write lock, which would hold the whole thread until the long write commits.
   */
  idle(): Promise<void>;
  /** Starts the writer thread if it is not running; settles once it has loaded and opened its connection. */
  ready(): Promise<void>;
  close(): Promise<void>;
}

/** The long writes run on `db` itself, in the calling thread. */
export function inlineWrites(db: Db): Writes {
  return {
    run: async (name, ...args) => (WRITES[name] as (db: Db, ...a: unknown[]) => never)(db, ...args),
    idle: async () => {},
    ready: async () => {},
    close: async () => {},
  };
}

/**
 * One writer thread with its own connection to the file at `dbPath`, started on `ready()` or by
 * the first long write (after a seed, so its connection loads the planner's statistics of the
 * seeded data); it runs the writes one after another, each in one transaction, so other connections see
 * all of a write or none of it. Without a file (in memory) the writes run on `db` itself.
 */
export function createWrites(db: Db, dbPath: string, enabled: boolean): Writes {
  if (!enabled || dbPath === ":memory:") return inlineWrites(db);
  let worker: { thread: Worker; loaded: Promise<void> } | undefined;
  const pending = new Map<number, { resolve: (value: unknown) => void; reject: (error: unknown) => void }>();
  let nextId = 0;
  let settled: { promise: Promise<void>; resolve: () => void } | undefined;
  const done = () => {
    if (pending.size > 0 || !settled) return;
    settled.resolve();
    settled = undefined;
  };
  const start = () => {
    const thread = new Worker(new URL("./write-worker-boot.mjs", import.meta.url), { workerData: { dbPath } });
    const loaded = new Promise<void>((resolve, reject) => {
      thread.once("error", reject);
      thread.on("message", (reply: ThreadReply) => "ready" in reply && resolve());
    });
    // A thread that fails to load fails its writes too; nobody need wait for it to be ready.
    loaded.catch(() => {});
    thread.on("message", (reply: ThreadReply) => {
      if (!("id" in reply)) return;
      const waiting = pending.get(reply.id);
      pending.delete(reply.id);
      if ("error" in reply) waiting?.reject(failure(reply.error));
      else waiting?.resolve(reply.value);
      done();
    });
    // A thread that dies takes its writes with it (their transactions roll back); the next write
    // starts a fresh one.
    const fail = (error: unknown) => {
      if (worker?.thread === thread) worker = undefined;
      for (const { reject } of pending.values()) reject(error);
      pending.clear();
      done();
    };
    thread.on("error", fail);
    thread.on("exit", (code) => fail(new Error(`writer thread stopped (${code})`)));
    return { thread, loaded };
  };
  return {
    run: (name, ...args) => {
      worker ??= start();
      const id = nextId++;
      if (!settled) {
        let resolve = () => {};
        const promise = new Promise<void>((r) => (resolve = r));
        settled = { promise, resolve };
      }
      return new Promise((resolve, reject) => {
        pending.set(id, { resolve: resolve as (value: unknown) => void, reject });
        worker!.thread.postMessage({ id, name, args } satisfies WriteRequest);
      });
    },
    idle: () => settled?.promise ?? Promise.resolve(),
    ready: () => (worker ??= start()).loaded,
    close: async () => {
      const running = worker;
      worker = undefined;
      await running?.thread.terminate();
    },
  };
}
