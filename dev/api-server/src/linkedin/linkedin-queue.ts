import { randomUUID } from "node:crypto";
import type { SyncTaskResults } from "@pylo/contract";
import type { Db } from "../db/db";

// The LinkedIn task queue: what the desktop program is to read next, in order of priority, with
// leases, retries and the dock's progress row. Deciding when to hand out is the sync's part.

export type TaskKind = keyof typeof SyncTaskResults;

const PRIORITY: Record<TaskKind, number> = {
  connections_page: 40,
  enrich_profile: 30,
  fetch_contact_info: 20,
  download_photo: 10,
};

/** A failed task is tried this often before it stays failed. */
const MAX_ATTEMPTS = 3;
const RETRY_DELAY_MS = 15 * 60_000;
/** Codes that mean LinkedIn blocked the session, not that the task is bad: it waits out the pause. */
const BLOCKING_CODES = new Set(["authwall", "not_logged_in", "checkpoint", "rate_limit"]);

export function enqueue(
  db: Db,
  accountId: string,
  kind: TaskKind,
  payload: Record<string, unknown>,
  key: string,
  now: number,
): void {
  db.prepare(
    `INSERT INTO sync_task (id, connected_account_id, kind, payload_json, priority, dedupe_key, not_before, created_at, updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)
     ON CONFLICT (connected_account_id, dedupe_key) WHERE status IN ('pending', 'leased') DO NOTHING`,
  ).run(randomUUID(), accountId, kind, JSON.stringify(payload), PRIORITY[kind], key, now, now, now);
}

/** The dock's row for the LinkedIn network; `blocked` null clears a block. */
export function updateProgress(
  db: Db,
  accountId: string,
  now: number,
  change: { blocked?: { reason: string; until: number | null } | null; finished?: boolean },
): void {
  const staged = (
    db.prepare("SELECT count(*) AS n FROM linkedin_staging WHERE connected_account_id = ?").get(accountId) as {
      n: number;
    }
  ).n;
  db.prepare(
    `INSERT INTO sync_progress (connected_account_id, resource, processed, updated_at) VALUES (?, 'linkedin', ?, ?)
     ON CONFLICT (connected_account_id, resource) DO UPDATE SET processed = excluded.processed, updated_at = excluded.updated_at`,
  ).run(accountId, staged, now);
  if (change.blocked !== undefined) {
    db.prepare(
      "UPDATE sync_progress SET blocked_reason = ?, blocked_until = ? WHERE connected_account_id = ? AND resource = 'linkedin'",
    ).run(change.blocked?.reason ?? null, change.blocked?.until ?? null, accountId);
  }
  if (change.finished !== undefined) {
    db.prepare("UPDATE sync_progress SET finished_at = ? WHERE connected_account_id = ? AND resource = 'linkedin'").run(
      change.finished ? now : null,
      accountId,
    );
  }
}

export const openTaskCount = (db: Db, accountId: string) =>
  (
    db
      .prepare("SELECT count(*) AS n FROM sync_task WHERE connected_account_id = ? AND status IN ('pending', 'leased')")
      .get(accountId) as {
      n: number;
    }
  ).n;

interface TaskRow {
  id: string;
  kind: TaskKind;
  payload_json: string;
  status: string;
  lease_owner: string | null;
  attempts: number;
}

/** Hands out up to `limit` due tasks, most urgent first; leases that ran out go back to the queue first. */
export function leaseTasks(db: Db, accountId: string, owner: string, seconds: number, limit: number, now: number) {
  db.prepare(
    `UPDATE sync_task SET status = 'pending', lease_owner = NULL, lease_expires_at = NULL, updated_at = ?
     WHERE connected_account_id = ? AND status = 'leased' AND lease_expires_at <= ?`,
  ).run(now, accountId, now);
  const tasks = db
    .prepare(
      `SELECT id, kind, payload_json FROM sync_task
       WHERE connected_account_id = ? AND status = 'pending' AND not_before <= ?
       ORDER BY priority DESC, created_at, rowid LIMIT ?`,
    )
    .all(accountId, now, limit) as TaskRow[];
  const take = db.prepare(
    "UPDATE sync_task SET status = 'leased', lease_owner = ?, lease_expires_at = ?, updated_at = ? WHERE id = ?",
  );
  for (const task of tasks) take.run(owner, now + seconds * 1000, now, task.id);
  return tasks.map((t) => ({
    id: t.id,
    kind: t.kind,
    payload: JSON.parse(t.payload_json) as Record<string, unknown>,
  }));
}

export function taskOf(db: Db, accountId: string, id: string): TaskRow | undefined {
  return db
    .prepare(
      "SELECT id, kind, payload_json, status, lease_owner, attempts FROM sync_task WHERE id = ? AND connected_account_id = ?",
    )
    .get(id, accountId) as TaskRow | undefined;
}

/** Done before its result is taken in, so that the task's own key is free for its follow-up (the next page). */
export function markDone(db: Db, id: string, now: number): void {
  db.prepare(
    "UPDATE sync_task SET status = 'done', lease_owner = NULL, lease_expires_at = NULL, error_code = NULL, updated_at = ? WHERE id = ?",
  ).run(now, id);
}

/** A failed task runs again later, or stays failed after its last attempt. */
export function markFailed(db: Db, task: TaskRow, errorCode: string | undefined, now: number): void {
  const code = (errorCode ?? "").split(":")[0]!;
  const attempts = task.attempts + 1;
  // A block is the session's fault, not the task's: it runs again once the pause is over.
  const retry = BLOCKING_CODES.has(code) || (code !== "unknown_kind" && attempts < MAX_ATTEMPTS);
  db.prepare(
    `UPDATE sync_task SET status = ?, attempts = ?, error_code = ?, not_before = ?, lease_owner = NULL, lease_expires_at = NULL,
       updated_at = ? WHERE id = ?`,
  ).run(
    retry ? "pending" : "failed",
    BLOCKING_CODES.has(code) ? task.attempts : attempts,
    errorCode ?? null,
    BLOCKING_CODES.has(code) ? now : now + RETRY_DELAY_MS * attempts,
    now,
    task.id,
  );
}
