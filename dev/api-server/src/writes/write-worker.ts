import { parentPort, workerData } from "node:worker_threads";
import { openDatabase } from "../db/db";
import { errorReply, type ThreadReply } from "../reads/read-pool";
import { WRITES, type WriteName } from "./writes";

// The writer thread: its own connection to the database file, running the long writes one after
// another, each in its own transaction as on the main thread.

export interface WriteRequest {
  id: number;
  name: WriteName;
  args: unknown[];
}

const db = openDatabase((workerData as { dbPath: string }).dbPath);

parentPort!.on("message", ({ id, name, args }: WriteRequest) => {
  let reply: ThreadReply;
  try {
    const write = WRITES[name] as (db: unknown, ...args: unknown[]) => unknown;
    reply = { id, value: write(db, ...args) };
  } catch (error) {
    reply = { id, error: errorReply(error) };
  }
  parentPort!.postMessage(reply);
});
parentPort!.postMessage({ ready: true } satisfies ThreadReply);
