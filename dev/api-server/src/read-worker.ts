import { parentPort, workerData } from "node:worker_threads";
import { ORPCError } from "@orpc/server";
import { openDatabase } from "./db";
import { READS, type ReadName } from "./reads";

// A reader thread: its own connection to the database file (WAL lets it read while the main
// thread writes), serving the reads the main thread hands over.

export interface ReadRequest {
  id: number;
  name: ReadName;
  args: unknown[];
}

export type ReadReply =
  | { ready: true }
  | { id: number; value: unknown }
  | { id: number; error: { message: string; code?: string; status?: number } };

const db = openDatabase((workerData as { dbPath: string }).dbPath);
// Reads only: a slip that would write fails instead of racing the main thread.
db.pragma("query_only = ON");

parentPort!.on("message", ({ id, name, args }: ReadRequest) => {
  let reply: ReadReply;
  try {
    const read = READS[name] as (db: unknown, ...args: unknown[]) => unknown;
    reply = { id, value: read(db, ...args) };
  } catch (error) {
    reply =
      error instanceof ORPCError
        ? { id, error: { message: error.message, code: error.code, status: error.status } }
        : { id, error: { message: error instanceof Error ? error.message : String(error) } };
  }
  parentPort!.postMessage(reply);
});
parentPort!.postMessage({ ready: true } satisfies ReadReply);
