import type { z } from "zod";
import { SyncTaskResults } from "@pylo/contract";
import type { SyncCompleteInput, SyncLeaseInput, SyncLeaseResult, SyncPauseInput } from "@pylo/contract";
import type { Db } from "../db/db";
import { currentConnection, notFound, ownConnection, readSettings, writeSettings } from "./linkedin-connection";
import { ingest } from "./linkedin-ingest";
import { enqueue, leaseTasks, markDone, markFailed, openTaskCount, taskOf, updateProgress } from "./linkedin-queue";
import { refusal } from "../refusal";

// The LinkedIn sync as the desktop program meets it: leasing tasks, reporting pauses and results.
// The desktop program does the reading; the server decides what to read next.

export function lease(db: Db, userId: string, input: z.infer<typeof SyncLeaseInput>): SyncLeaseResult {
  return db.transaction(() => {
    const row = ownConnection(db, userId, input.connectedAccountId);
    const settings = readSettings(row);
    const none = { needsRelogin: false, needsCaptcha: false, pausedUntil: null, tasks: [] };
    if (row.status === "revoked") throw notFound();
    if (settings.needsRelogin === true) return { ...none, needsRelogin: true };
    if (settings.needsCaptcha === true) return { ...none, needsCaptcha: true };
    const now = Date.now();
    const cooldown = typeof settings.cooldownUntil === "string" ? Date.parse(settings.cooldownUntil) : Number.NaN;
    if (cooldown > now) return { ...none, pausedUntil: new Date(cooldown).toISOString() };
    if (settings.pauseReason === "manual" || settings.pauseReason === "disabled" || row.status !== "active")
      return none;
    return { ...none, tasks: leaseTasks(db, row.id, input.leaseOwner, input.leaseSeconds, input.limit, now) };
  })();
}

export function pause(db: Db, userId: string, input: z.infer<typeof SyncPauseInput>) {
  return db.transaction(() => {
    const row = ownConnection(db, userId, input.connectedAccountId);
    if (row.status === "revoked") throw notFound();
    const settings = readSettings(row);
    const now = Date.now();
    let until: number | null = null;
    if (input.reason === "relogin") settings.needsRelogin = true;
    if (input.reason === "captcha") settings.needsCaptcha = true;
    if (input.reason === "cooldown") {
      until = now + (input.cooldownHours ?? 24) * 3_600_000;
      // A second block during a cooldown never shortens it.
      const current = typeof settings.cooldownUntil === "string" ? Date.parse(settings.cooldownUntil) : Number.NaN;
      if (current > until) until = current;
      settings.cooldownUntil = new Date(until).toISOString();
    }
    settings.pauseReason = input.reason;
    if (input.reason !== "manual" && input.reason !== "disabled") {
      const weekAgo = now - 7 * 86_400_000;
      const last = typeof settings.lastHardPauseAt === "string" ? Date.parse(settings.lastHardPauseAt) : Number.NaN;
      const count = last > weekAgo && typeof settings.hardPauseCount7d === "number" ? settings.hardPauseCount7d : 0;
      settings.hardPauseCount7d = count + 1;
      settings.lastHardPauseAt = new Date(now).toISOString();
    }
    writeSettings(db, row.id, settings);
    updateProgress(db, row.id, now, { blocked: { reason: input.reason, until } });
    return { pausedUntil: until === null ? null : new Date(until).toISOString() };
  })();
}

export function complete(db: Db, userId: string, input: z.infer<typeof SyncCompleteInput>) {
  return db.transaction(() => {
    const connection = ownConnection(db, userId, input.connectedAccountId);
    const task = taskOf(db, connection.id, input.taskId);
    if (!task) throw refusal("sync_task_missing");
    // A lease that ran out and went to someone else is no longer this caller's to complete.
    if (task.status !== "leased" || task.lease_owner !== input.leaseOwner) {
      throw refusal("sync_task_not_leased");
    }
    const now = Date.now();
    if (input.ok) {
      const parsed = SyncTaskResults[task.kind].safeParse(input.result ?? {});
      if (!parsed.success) {
        throw refusal("linkedin_result_invalid", {}, { issues: parsed.error.issues.slice(0, 10) });
      }
      markDone(db, task.id, now);
      ingest(db, connection, task, parsed.data, now);
    } else {
      markFailed(db, task, input.errorCode, now);
    }
    updateProgress(db, connection.id, now, { finished: openTaskCount(db, connection.id) === 0 });
    return { ok: true as const };
  })();
}

// ---------------------------------------------------------------- a person's profile on request

/**
 * Queues the reading of one person's profile, asked for from their page. LinkedIn shows a
 * profile's details only to its connections, so a profile that is not among the user's synced
 * connections is answered with `notConnected` instead of a task that would fail.
 */
export function requestProfileEnrichment(
  db: Db,
  userId: string,
  personId: string,
  vanityName: string,
): { notConnected: boolean } {
  return db.transaction(() => {
    const connection = currentConnection(db, userId);
    if (!connection) {
      throw refusal("linkedin_not_connected");
    }
    const staging = db
      .prepare(
        `SELECT id, external_id, vanity_name, person_id FROM linkedin_staging
         WHERE connected_account_id = ? AND (lower(vanity_name) = lower(?) OR person_id = ?)
         ORDER BY lower(vanity_name) = lower(?) DESC LIMIT 1`,
      )
      .get(connection.id, vanityName, personId, vanityName) as
      { id: string; external_id: string; vanity_name: string | null; person_id: string | null } | undefined;
    if (!staging) return { notConnected: true };
    const now = Date.now();
    // The user said whose profile this is: a connection not linked yet belongs to this person now.
    db.prepare(
      "UPDATE linkedin_staging SET person_id = ?, match_status = 'linked', updated_at = ? WHERE id = ? AND person_id IS NULL",
    ).run(personId, now, staging.id);
    enqueue(
      db,
      connection.id,
      "enrich_profile",
      { profileUrn: staging.external_id, vanityName: staging.vanity_name ?? vanityName },
      `enrich:${staging.external_id}`,
      now,
    );
    updateProgress(db, connection.id, now, { finished: false });
    return { notConnected: false };
  })();
}
