import { randomUUID } from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { migrate, openDatabase } from "../src/db/db";
import type { Who } from "../src/access";

// What the server benchmarks share: a fresh database with one user, and a timer that prints figures.

export const runsOption = (fallback: number) =>
  Number(process.argv[process.argv.indexOf("--runs") + 1] || fallback) || fallback;

/** A database in a temporary folder with one user and their personal account; `close` removes it. */
export function benchDatabase(name: string) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `pylo-${name}-`));
  const db = openDatabase(path.join(dir, "bench.sqlite"));
  migrate(db);
  const userId = "bench-user";
  const account = randomUUID();
  const now = Date.now();
  db.prepare("INSERT INTO account (id, name, kind, created_by, created_at) VALUES (?, 'Bench', 'personal', ?, ?)").run(
    account,
    userId,
    now,
  );
  const who: Who = {
    userId,
    memberships: [{ accountId: account, name: "Bench", kind: "personal", role: "owner", joinedAt: now }],
  };
  const close = () => {
    db.close();
    fs.rmSync(dir, { recursive: true, force: true });
  };
  return { db, who, account, userId, now, close };
}

/** Runs `fn` once to warm up, then `runs` times; prints the median and the slowest in ms. */
export function measure(name: string, runs: number, fn: () => unknown) {
  fn();
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    fn();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)]!;
  console.log(
    `${name.padEnd(44)} median ${median.toFixed(1).padStart(6)} ms   max ${times.at(-1)!.toFixed(1).padStart(6)} ms`,
  );
}
