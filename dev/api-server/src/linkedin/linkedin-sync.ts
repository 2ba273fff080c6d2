import { createHash, randomBytes, randomUUID } from "node:crypto";
import { ORPCError } from "@orpc/server";
import type { z } from "zod";
import { SyncTaskResults } from "@pylo/contract";
import type {
  LinkedInConnection,
  LinkedInCreateLiveInput,
  LinkedInProgress,
  LinkedInSettings,
  SyncCompleteInput,
  SyncLeaseInput,
  SyncLeaseResult,
  SyncPauseInput,
} from "@pylo/contract";
import { hashAgentToken } from "../connections/agent-reports";
import { memberships } from "../access";
import { findPerson } from "../identity";
import type { Db } from "../db/db";

// The LinkedIn sync as the server sees it: connections, the task queue with its leases, pauses and
// cooldowns, and what the desktop program reports back. The desktop program does the reading; the
// server decides what to read next.

type TaskKind = keyof typeof SyncTaskResults;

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

interface ConnectionRow {
  id: string;
  user_id: string;
  status: "pending" | "active" | "revoked" | "error";
  external_account_id: string | null;
  settings_json: string;
  connected_at: number;
}

type Settings = Partial<LinkedInSettings> & Record<string, unknown>;

function readSettings(row: ConnectionRow): Settings {
  try {
    const parsed = JSON.parse(row.settings_json) as unknown;
    return parsed && typeof parsed === "object" && !Array.isArray(parsed) ? (parsed as Settings) : {};
  } catch {
    return {};
  }
}

function writeSettings(db: Db, id: string, settings: Settings): void {
  db.prepare("UPDATE connected_account SET settings_json = ? WHERE id = ?").run(JSON.stringify(settings), id);
}

const notFound = () => new ORPCError("NOT_FOUND", { message: "Keine LinkedIn-Verbindung gefunden." });

/** The user's LinkedIn connection of that id; another user's is as good as none. */
function ownConnection(db: Db, userId: string, id: string): ConnectionRow {
  const row = db
    .prepare(
      `SELECT id, user_id, status, external_account_id, settings_json, connected_at FROM connected_account
       WHERE id = ? AND user_id = ? AND provider = 'linkedin'`,
    )
    .get(id, userId) as ConnectionRow | undefined;
  if (!row) throw notFound();
  return row;
}

function currentConnection(db: Db, userId: string): ConnectionRow | undefined {
  return db
    .prepare(
      `SELECT id, user_id, status, external_account_id, settings_json, connected_at FROM connected_account
       WHERE user_id = ? AND provider = 'linkedin' AND status <> 'revoked'
       ORDER BY connected_at DESC, rowid DESC LIMIT 1`,
    )
    .get(userId) as ConnectionRow | undefined;
}

function enqueue(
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
function updateProgress(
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

const openTaskCount = (db: Db, accountId: string) =>
  (
    db
      .prepare("SELECT count(*) AS n FROM sync_task WHERE connected_account_id = ? AND status IN ('pending', 'leased')")
      .get(accountId) as {
      n: number;
    }
  ).n;

// ---------------------------------------------------------------- linkedin.*

function toConnection(row: ConnectionRow): LinkedInConnection {
  const s = readSettings(row);
  const text = (v: unknown) => (typeof v === "string" ? v : undefined);
  return {
    id: row.id,
    status: row.status,
    externalAccountId: row.external_account_id,
    settings: {
      ...(text(s.lastSeenAt) ? { lastSeenAt: text(s.lastSeenAt) } : {}),
      ...(s.cooldownUntil !== undefined ? { cooldownUntil: text(s.cooldownUntil) ?? null } : {}),
      ...(text(s.deviceName) ? { deviceName: text(s.deviceName) } : {}),
      needsRelogin: s.needsRelogin === true,
      needsCaptcha: s.needsCaptcha === true,
      ...(s.pauseReason !== undefined ? { pauseReason: s.pauseReason ?? null } : {}),
      contactInfoOptIn: s.contactInfoOptIn === true,
    },
  };
}

export function connectionStatus(db: Db, userId: string): LinkedInConnection[] {
  const rows = db
    .prepare(
      `SELECT id, user_id, status, external_account_id, settings_json, connected_at FROM connected_account
       WHERE user_id = ? AND provider = 'linkedin' ORDER BY status = 'revoked', connected_at DESC, rowid DESC LIMIT 20`,
    )
    .all(userId) as ConnectionRow[];
  return rows.map(toConnection);
}

export function progress(db: Db, userId: string): LinkedInProgress {
  const connection = currentConnection(db, userId);
  if (!connection) return {};
  const row = db
    .prepare(
      `SELECT count(*) AS total, count(enriched_at) AS enriched, coalesce(sum(match_status = 'review'), 0) AS review
       FROM linkedin_staging WHERE connected_account_id = ?`,
    )
    .get(connection.id) as { total: number; enriched: number; review: number };
  return { staging: row };
}

export function createLive(db: Db, userId: string, input: z.infer<typeof LinkedInCreateLiveInput>) {
  return db.transaction(() => {
    if (currentConnection(db, userId)) {
      throw new ORPCError("CONFLICT", { message: "LinkedIn ist bereits verbunden." });
    }
    const id = randomUUID();
    const now = Date.now();
    // The token is handed out once; the server keeps only its hash.
    const agentToken = `li_${randomBytes(32).toString("base64url")}`;
    const settings: Settings = {
      dayStartHour: input.dayStartHour,
      dayEndHour: input.dayEndHour,
      contactInfoOptIn: input.contactInfoOptIn,
      needsRelogin: false,
      needsCaptcha: false,
      connectionsCursor: "0",
    };
    db.prepare(
      `INSERT INTO connected_account (id, user_id, provider, status, settings_json, agent_token_hash, connected_at)
       VALUES (?, ?, 'linkedin', 'pending', ?, ?, ?)`,
    ).run(id, userId, JSON.stringify(settings), hashAgentToken(agentToken), now);
    enqueue(db, id, "connections_page", { cursor: "0" }, "connections", now);
    updateProgress(db, id, now, {});
    return { agentToken, connectedAccountId: id };
  })();
}

/** Fields the user may change; counters, cursors and report fields belong to the server. */
const USER_SETTINGS = new Set([
  "dayStartHour",
  "dayEndHour",
  "contactInfoOptIn",
  "deviceName",
  "needsRelogin",
  "needsCaptcha",
  "pauseReason",
  "cooldownUntil",
  "syncMessagesLater",
]);

export function updateSettings(db: Db, userId: string, id: string, change: Record<string, unknown>) {
  db.transaction(() => {
    const row = ownConnection(db, userId, id);
    if (row.status === "revoked") throw notFound();
    const settings = readSettings(row);
    for (const [key, value] of Object.entries(change)) {
      if (value !== undefined && USER_SETTINGS.has(key)) settings[key] = value;
    }
    writeSettings(db, id, settings);
    const cooldown = typeof settings.cooldownUntil === "string" ? Date.parse(settings.cooldownUntil) : Number.NaN;
    const now = Date.now();
    const blocked = settings.needsRelogin
      ? { reason: "relogin", until: null }
      : settings.needsCaptcha
        ? { reason: "captcha", until: null }
        : cooldown > now
          ? { reason: "cooldown", until: cooldown }
          : null;
    updateProgress(db, id, now, { blocked });
  })();
  return { ok: true as const };
}

export function resync(db: Db, userId: string) {
  db.transaction(() => {
    const row = currentConnection(db, userId);
    if (!row) throw notFound();
    const now = Date.now();
    const settings = readSettings(row);
    settings.connectionsCursor = "0";
    writeSettings(db, row.id, settings);
    // A page already queued starts again from the top instead of queueing a second walk.
    db.prepare(
      "UPDATE sync_task SET status = 'cancelled', updated_at = ? WHERE connected_account_id = ? AND kind = 'connections_page' AND status = 'pending'",
    ).run(now, row.id);
    enqueue(db, row.id, "connections_page", { cursor: "0" }, "connections", now);
    updateProgress(db, row.id, now, { finished: false });
  })();
  return { ok: true as const };
}

export function disconnect(db: Db, userId: string, id: string, deleteStaging: boolean) {
  db.transaction(() => {
    ownConnection(db, userId, id);
    const now = Date.now();
    db.prepare("UPDATE connected_account SET status = 'revoked', agent_token_hash = NULL WHERE id = ?").run(id);
    db.prepare(
      "UPDATE sync_task SET status = 'cancelled', updated_at = ? WHERE connected_account_id = ? AND status IN ('pending', 'leased')",
    ).run(now, id);
    db.prepare("DELETE FROM sync_progress WHERE connected_account_id = ?").run(id);
    if (deleteStaging) {
      // Linked people keep what they got (names, photos); only the sync's own copies go.
      db.prepare("DELETE FROM linkedin_photo WHERE connected_account_id = ?").run(id);
      db.prepare("DELETE FROM linkedin_staging WHERE connected_account_id = ?").run(id);
      db.prepare("DELETE FROM external_observation WHERE connected_account_id = ?").run(id);
    }
  })();
  return { ok: true as const };
}

// ---------------------------------------------------------------- sync.*

interface TaskRow {
  id: string;
  kind: TaskKind;
  payload_json: string;
  status: string;
  lease_owner: string | null;
  attempts: number;
}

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

    // Leases that ran out go back to the queue before anything is handed out.
    db.prepare(
      `UPDATE sync_task SET status = 'pending', lease_owner = NULL, lease_expires_at = NULL, updated_at = ?
       WHERE connected_account_id = ? AND status = 'leased' AND lease_expires_at <= ?`,
    ).run(now, row.id, now);
    const tasks = db
      .prepare(
        `SELECT id, kind, payload_json FROM sync_task
         WHERE connected_account_id = ? AND status = 'pending' AND not_before <= ?
         ORDER BY priority DESC, created_at, rowid LIMIT ?`,
      )
      .all(row.id, now, input.limit) as TaskRow[];
    const take = db.prepare(
      "UPDATE sync_task SET status = 'leased', lease_owner = ?, lease_expires_at = ?, updated_at = ? WHERE id = ?",
    );
    for (const task of tasks) take.run(input.leaseOwner, now + input.leaseSeconds * 1000, now, task.id);
    return {
      ...none,
      tasks: tasks.map((t) => ({
        id: t.id,
        kind: t.kind,
        payload: JSON.parse(t.payload_json) as Record<string, unknown>,
      })),
    };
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

const contentHash = (value: unknown) => createHash("sha256").update(JSON.stringify(value)).digest("hex");

type ConnectionRecord = z.infer<(typeof SyncTaskResults)["connections_page"]>["records"][number];
type ProfileRecord = z.infer<(typeof SyncTaskResults)["enrich_profile"]>["record"];

function observe(
  db: Db,
  accountId: string,
  taskId: string,
  now: number,
  record: { externalId: string; recordKind: "connection" | "profile" | "contact" } & Partial<
    Record<"displayName" | "headline" | "email" | "phone" | "pictureUrl" | "vanityName", string | null>
  > & { experience?: unknown[] },
): void {
  const fields = {
    display_name: record.displayName ?? null,
    headline: record.headline ?? null,
    email: record.email ?? null,
    phone: record.phone ?? null,
    picture_url: record.pictureUrl ?? null,
    vanity_name: record.vanityName ?? null,
    experience_json: record.experience ? JSON.stringify(record.experience) : null,
  };
  db.prepare(
    `INSERT INTO external_observation (id, connected_account_id, provider, external_id, record_kind, display_name, headline,
       email, phone, picture_url, vanity_name, experience_json, content_hash, task_id, observed_at)
     VALUES (@id, @accountId, 'linkedin', @externalId, @recordKind, @display_name, @headline, @email, @phone, @picture_url,
       @vanity_name, @experience_json, @hash, @taskId, @now)`,
  ).run({
    id: randomUUID(),
    accountId,
    externalId: record.externalId,
    recordKind: record.recordKind,
    ...fields,
    hash: contentHash([record.recordKind, record.externalId, fields]),
    taskId,
    now,
  });
}

/** The user's personal account: LinkedIn connections link to the user's own cards only. */
function homeOf(db: Db, userId: string): string {
  return memberships(db, userId).find((m) => m.kind === "personal")!.accountId;
}

/**
 * Links a connection to a card of the user's own account: by its LinkedIn address when a card
 * carries it, else by its address or number; a single card of the same name is offered for
 * review (a name alone is not enough).
 */
function resolvePerson(
  db: Db,
  userId: string,
  record: ConnectionRecord,
): { status: "linked" | "review" | "new"; personId: string | null } {
  const home = homeOf(db, userId);
  if (record.vanityName) {
    const vanity = record.vanityName.toLowerCase();
    const candidates = db
      .prepare(
        `SELECT id, linkedin_url FROM person WHERE home_account_id = @home AND deleted_at IS NULL AND lower(linkedin_url) LIKE @like ESCAPE '\\'`,
      )
      .all({ home, like: `%/in/${vanity.replace(/[\\%_]/g, (c) => `\\${c}`)}%` }) as {
      id: string;
      linkedin_url: string;
    }[];
    const exact = candidates.find((c) => {
      const match = /\/in\/([^/?#]+)/i.exec(c.linkedin_url);
      if (match === null) return false;
      try {
        return decodeURIComponent(match[1]!).toLowerCase() === vanity;
      } catch {
        return false; // a stored address with a broken escape names nobody
      }
    });
    if (exact) return { status: "linked", personId: exact.id };
  }
  const same = findPerson(db, { home }, { email: record.email ?? undefined, phone: record.phone ?? undefined });
  if (same) return { status: "linked", personId: same.id };
  if (record.displayName) {
    const named = db
      .prepare(
        `SELECT id FROM person WHERE home_account_id = @home AND deleted_at IS NULL AND lower(display_name) = lower(@name) LIMIT 2`,
      )
      .all({ home, name: record.displayName }) as { id: string }[];
    if (named.length === 1) return { status: "review", personId: null };
  }
  return { status: "new", personId: null };
}

interface StagingRow {
  id: string;
  external_id: string;
  vanity_name: string | null;
  picture_url: string | null;
  person_id: string | null;
  enriched_at: number | null;
}

function completeConnectionsPage(
  db: Db,
  connection: ConnectionRow,
  taskId: string,
  result: z.infer<(typeof SyncTaskResults)["connections_page"]>,
  now: number,
) {
  const settings = readSettings(connection);
  const accountId = connection.id;
  const findStaging = db.prepare(
    "SELECT id, external_id, vanity_name, picture_url, person_id, enriched_at FROM linkedin_staging WHERE connected_account_id = ? AND external_id = ?",
  );
  for (const record of result.records) {
    observe(db, accountId, taskId, now, record);
    let staging = findStaging.get(accountId, record.externalId) as StagingRow | undefined;
    if (staging) {
      db.prepare(
        `UPDATE linkedin_staging SET vanity_name = coalesce(?, vanity_name), display_name = coalesce(?, display_name),
           headline = coalesce(?, headline), picture_url = coalesce(?, picture_url), updated_at = ? WHERE id = ?`,
      ).run(
        record.vanityName ?? null,
        record.displayName ?? null,
        record.headline ?? null,
        record.pictureUrl ?? null,
        now,
        staging.id,
      );
    } else {
      const match = resolvePerson(db, connection.user_id, record);
      const id = randomUUID();
      db.prepare(
        `INSERT INTO linkedin_staging (id, connected_account_id, external_id, vanity_name, display_name, headline, picture_url,
           match_status, person_id, discovered_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      ).run(
        id,
        accountId,
        record.externalId,
        record.vanityName ?? null,
        record.displayName ?? null,
        record.headline ?? null,
        record.pictureUrl ?? null,
        match.status,
        match.personId,
        now,
        now,
      );
      staging = findStaging.get(accountId, record.externalId) as StagingRow;
    }
    const urn = record.externalId;
    const vanityName = record.vanityName ?? staging.vanity_name;
    if (staging.enriched_at === null) {
      enqueue(
        db,
        accountId,
        "enrich_profile",
        { profileUrn: urn, ...(vanityName ? { vanityName } : {}) },
        `enrich:${urn}`,
        now,
      );
    }
    if (settings.contactInfoOptIn === true) {
      enqueue(
        db,
        accountId,
        "fetch_contact_info",
        { linkedinConnectionId: staging.id, profileUrn: urn, ...(vanityName ? { vanityName } : {}) },
        `contact:${urn}`,
        now,
      );
    }
    const picture = record.pictureUrl ?? staging.picture_url;
    if (staging.person_id && picture) {
      const person = db.prepare("SELECT image_url FROM person WHERE id = ?").get(staging.person_id) as
        { image_url: string | null } | undefined;
      if (person && !person.image_url) {
        enqueue(
          db,
          accountId,
          "download_photo",
          { pictureCdnUrl: picture, personId: staging.person_id, linkedinConnectionId: staging.id },
          `photo:${urn}`,
          now,
        );
      }
    }
  }
  settings.connectionsCursor = result.nextCursor;
  const discovered = (
    db.prepare("SELECT count(*) AS n FROM linkedin_staging WHERE connected_account_id = ?").get(accountId) as {
      n: number;
    }
  ).n;
  settings.connectionsDiscovered = discovered;
  writeSettings(db, accountId, settings);
  if (result.nextCursor !== null) {
    enqueue(db, accountId, "connections_page", { cursor: result.nextCursor }, "connections", now);
  } else {
    db.prepare("UPDATE connected_account SET last_full_sync_at = ? WHERE id = ?").run(now, accountId);
  }
}

function stagingOf(db: Db, accountId: string, id: string): StagingRow {
  const row = db
    .prepare(
      "SELECT id, external_id, vanity_name, picture_url, person_id, enriched_at FROM linkedin_staging WHERE connected_account_id = ? AND id = ?",
    )
    .get(accountId, id) as StagingRow | undefined;
  if (!row) throw new ORPCError("BAD_REQUEST", { message: "Unbekannte LinkedIn-Verbindung im Ergebnis." });
  return row;
}

function completeProfile(db: Db, connection: ConnectionRow, taskId: string, record: ProfileRecord, now: number) {
  observe(db, connection.id, taskId, now, record);
  const experience = record.experience ? JSON.stringify(record.experience) : null;
  const updated = db
    .prepare(
      `UPDATE linkedin_staging SET display_name = coalesce(?, display_name), headline = coalesce(?, headline),
         vanity_name = coalesce(?, vanity_name), picture_url = coalesce(?, picture_url), experience_json = coalesce(?, experience_json),
         enriched_at = ?, updated_at = ? WHERE connected_account_id = ? AND external_id = ?`,
    )
    .run(
      record.displayName ?? null,
      record.headline ?? null,
      record.vanityName ?? null,
      record.pictureUrl ?? null,
      experience,
      now,
      now,
      connection.id,
      record.externalId,
    );
  if (updated.changes === 0) {
    // A profile asked for from elsewhere (a person page): keep the observation, stage it too.
    db.prepare(
      `INSERT INTO linkedin_staging (id, connected_account_id, external_id, vanity_name, display_name, headline, picture_url,
         experience_json, discovered_at, enriched_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    ).run(
      randomUUID(),
      connection.id,
      record.externalId,
      record.vanityName ?? null,
      record.displayName ?? null,
      record.headline ?? null,
      record.pictureUrl ?? null,
      experience,
      now,
      now,
      now,
    );
  }
  const settings = readSettings(connection);
  settings.profilesEnriched = (
    db
      .prepare("SELECT count(enriched_at) AS n FROM linkedin_staging WHERE connected_account_id = ?")
      .get(connection.id) as { n: number }
  ).n;
  writeSettings(db, connection.id, settings);
}

function completeContactInfo(
  db: Db,
  connection: ConnectionRow,
  taskId: string,
  result: z.infer<(typeof SyncTaskResults)["fetch_contact_info"]>,
  now: number,
) {
  const staging = stagingOf(db, connection.id, result.linkedinConnectionId);
  observe(db, connection.id, taskId, now, {
    externalId: staging.external_id,
    recordKind: "contact",
    email: result.email,
    phone: result.phone,
  });
  db.prepare(
    "UPDATE linkedin_staging SET email = coalesce(?, email), phone = coalesce(?, phone), updated_at = ? WHERE id = ?",
  ).run(result.email, result.phone, now, staging.id);
  // A connection not linked yet belongs to the user's own card with the same address or number.
  if (staging.person_id === null) {
    const same = findPerson(
      db,
      { home: homeOf(db, connection.user_id) },
      { email: result.email ?? undefined, phone: result.phone ?? undefined },
    );
    if (same) {
      db.prepare("UPDATE linkedin_staging SET person_id = ?, match_status = 'linked', updated_at = ? WHERE id = ?").run(
        same.id,
        now,
        staging.id,
      );
    }
  }
}

function completePhoto(
  db: Db,
  connection: ConnectionRow,
  result: z.infer<(typeof SyncTaskResults)["download_photo"]>,
  now: number,
) {
  const staging = stagingOf(db, connection.id, result.linkedinConnectionId);
  // Only a photo this connection uploaded may become a picture, and only of the card it is linked to.
  const photo = db
    .prepare(
      "SELECT id FROM linkedin_photo WHERE connected_account_id = ? AND staging_id = ? AND ? = '/api/v1/linkedin/photo/' || connected_account_id || '/' || id",
    )
    .get(connection.id, staging.id, result.pictureStorageUrl) as { id: string } | undefined;
  if (!photo) throw new ORPCError("BAD_REQUEST", { message: "Unbekanntes Foto im Ergebnis." });
  db.prepare("UPDATE linkedin_staging SET picture_storage_url = ?, updated_at = ? WHERE id = ?").run(
    result.pictureStorageUrl,
    now,
    staging.id,
  );
  if (staging.person_id && staging.person_id === result.personId) {
    db.prepare("UPDATE person SET image_url = ?, updated_at = ? WHERE id = ? AND image_url IS NULL").run(
      result.pictureStorageUrl,
      now,
      staging.person_id,
    );
  }
}

export function complete(db: Db, userId: string, input: z.infer<typeof SyncCompleteInput>) {
  return db.transaction(() => {
    const connection = ownConnection(db, userId, input.connectedAccountId);
    const task = db
      .prepare(
        "SELECT id, kind, payload_json, status, lease_owner, attempts FROM sync_task WHERE id = ? AND connected_account_id = ?",
      )
      .get(input.taskId, connection.id) as TaskRow | undefined;
    if (!task) throw new ORPCError("NOT_FOUND", { message: "Diese Aufgabe gibt es nicht." });
    // A lease that ran out and went to someone else is no longer this caller's to complete.
    if (task.status !== "leased" || task.lease_owner !== input.leaseOwner) {
      throw new ORPCError("CONFLICT", { message: "Die Aufgabe ist nicht (mehr) an diesen Client verliehen." });
    }
    const now = Date.now();
    if (input.ok) {
      const parsed = SyncTaskResults[task.kind].safeParse(input.result ?? {});
      if (!parsed.success) {
        throw new ORPCError("BAD_REQUEST", {
          message: "Ungültiges Ergebnis.",
          data: { issues: parsed.error.issues.slice(0, 10) },
        });
      }
      // Done first, so that the task's own key is free for its follow-up (the next page).
      db.prepare(
        "UPDATE sync_task SET status = 'done', lease_owner = NULL, lease_expires_at = NULL, error_code = NULL, updated_at = ? WHERE id = ?",
      ).run(now, task.id);
      if (task.kind === "connections_page") {
        completeConnectionsPage(
          db,
          connection,
          task.id,
          parsed.data as z.infer<(typeof SyncTaskResults)["connections_page"]>,
          now,
        );
      } else if (task.kind === "enrich_profile") {
        completeProfile(
          db,
          connection,
          task.id,
          (parsed.data as z.infer<(typeof SyncTaskResults)["enrich_profile"]>).record,
          now,
        );
      } else if (task.kind === "fetch_contact_info") {
        completeContactInfo(
          db,
          connection,
          task.id,
          parsed.data as z.infer<(typeof SyncTaskResults)["fetch_contact_info"]>,
          now,
        );
      } else {
        completePhoto(db, connection, parsed.data as z.infer<(typeof SyncTaskResults)["download_photo"]>, now);
      }
    } else {
      const code = (input.errorCode ?? "").split(":")[0]!;
      const attempts = task.attempts + 1;
      // A block is the session's fault, not the task's: it runs again once the pause is over.
      const retry = BLOCKING_CODES.has(code) || (code !== "unknown_kind" && attempts < MAX_ATTEMPTS);
      db.prepare(
        `UPDATE sync_task SET status = ?, attempts = ?, error_code = ?, not_before = ?, lease_owner = NULL, lease_expires_at = NULL,
           updated_at = ? WHERE id = ?`,
      ).run(
        retry ? "pending" : "failed",
        BLOCKING_CODES.has(code) ? task.attempts : attempts,
        input.errorCode ?? null,
        BLOCKING_CODES.has(code) ? now : now + RETRY_DELAY_MS * attempts,
        now,
        task.id,
      );
    }
    updateProgress(db, connection.id, now, { finished: openTaskCount(db, connection.id) === 0 });
    return { ok: true as const };
  })();
}

// ---------------------------------------------------------------- photos

const IMAGE_TYPES: Record<string, (bytes: Buffer) => boolean> = {
  "image/jpeg": (b) => b.length > 3 && b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff,
  "image/png": (b) => b.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])),
  "image/gif": (b) => b.subarray(0, 4).toString("latin1") === "GIF8",
  "image/webp": (b) =>
    b.subarray(0, 4).toString("latin1") === "RIFF" && b.subarray(8, 12).toString("latin1") === "WEBP",
};

export const MAX_PHOTO_BYTES = 5 * 1024 * 1024;

export class PhotoError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

/** Keeps one uploaded photo; answers the address it is served at. Only real images of the known types are kept. */
export function storePhoto(
  db: Db,
  accountId: string,
  upload: { personId: string; linkedinConnectionId: string; contentType: string; base64: string },
): string {
  const type = upload.contentType.split(";")[0]!.trim().toLowerCase();
  const looksRight = IMAGE_TYPES[type];
  if (!looksRight) throw new PhotoError(415, "unsupported image type");
  if (!/^[A-Za-z0-9+/]*={0,2}$/.test(upload.base64)) throw new PhotoError(400, "base64 is not valid");
  const bytes = Buffer.from(upload.base64, "base64");
  if (bytes.length > MAX_PHOTO_BYTES) throw new PhotoError(413, "image too large");
  if (!looksRight(bytes)) throw new PhotoError(415, "content is not the declared image type");
  const staging = db
    .prepare("SELECT id, person_id FROM linkedin_staging WHERE connected_account_id = ? AND id = ?")
    .get(accountId, upload.linkedinConnectionId) as { id: string; person_id: string | null } | undefined;
  if (!staging) throw new PhotoError(404, "unknown linkedinConnectionId");
  if (upload.personId && staging.person_id !== upload.personId)
    throw new PhotoError(400, "personId is not linked to this connection");
  const id = randomUUID();
  db.prepare(
    "INSERT INTO linkedin_photo (id, connected_account_id, staging_id, content_type, bytes, created_at) VALUES (?, ?, ?, ?, ?, ?)",
  ).run(id, accountId, staging.id, type, bytes, Date.now());
  return `/api/v1/linkedin/photo/${accountId}/${id}`;
}

export function readPhoto(db: Db, accountId: string, id: string): { contentType: string; bytes: Buffer } | undefined {
  const row = db
    .prepare("SELECT content_type, bytes FROM linkedin_photo WHERE connected_account_id = ? AND id = ?")
    .get(accountId, id) as { content_type: string; bytes: Buffer } | undefined;
  return row && { contentType: row.content_type, bytes: row.bytes };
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
      throw new ORPCError("PRECONDITION_FAILED", {
        message: "LinkedIn ist nicht verbunden — verbinde es zuerst unter Einstellungen → Konten.",
      });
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
