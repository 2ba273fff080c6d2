import { randomBytes, randomUUID } from "node:crypto";
import type { z } from "zod";
import type { LinkedInConnection, LinkedInCreateLiveInput, LinkedInProgress, LinkedInSettings } from "@pylo/contract";
import { hashAgentToken } from "../connections/agent-reports";
import type { Db } from "../db/db";
import { enqueue, updateProgress } from "./linkedin-queue";
import { refusal } from "../refusal";

// A user's LinkedIn connection: its record and settings, and what the user does with it (connect,
// change settings, read the connection list again, disconnect).

export interface ConnectionRow {
  id: string;
  user_id: string;
  status: "pending" | "active" | "revoked" | "error";
  external_account_id: string | null;
  settings_json: string;
  connected_at: number;
}

export type Settings = Partial<LinkedInSettings> & Record<string, unknown>;

export function readSettings(row: ConnectionRow): Settings {
  try {
    const parsed = JSON.parse(row.settings_json) as unknown;
    return parsed && typeof parsed === "object" && !Array.isArray(parsed) ? (parsed as Settings) : {};
  } catch {
    return {};
  }
}

export function writeSettings(db: Db, id: string, settings: Settings): void {
  db.prepare("UPDATE connected_account SET settings_json = ? WHERE id = ?").run(JSON.stringify(settings), id);
}

export const notFound = () => refusal("linkedin_missing");

/** The user's LinkedIn connection of that id; another user's is as good as none. */
export function ownConnection(db: Db, userId: string, id: string): ConnectionRow {
  const row = db
    .prepare(
      `SELECT id, user_id, status, external_account_id, settings_json, connected_at FROM connected_account
       WHERE id = ? AND user_id = ? AND provider = 'linkedin'`,
    )
    .get(id, userId) as ConnectionRow | undefined;
  if (!row) throw notFound();
  return row;
}

export function currentConnection(db: Db, userId: string): ConnectionRow | undefined {
  return db
    .prepare(
      `SELECT id, user_id, status, external_account_id, settings_json, connected_at FROM connected_account
       WHERE user_id = ? AND provider = 'linkedin' AND status <> 'revoked'
       ORDER BY connected_at DESC, rowid DESC LIMIT 1`,
    )
    .get(userId) as ConnectionRow | undefined;
}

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
      throw refusal("linkedin_already_connected");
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
