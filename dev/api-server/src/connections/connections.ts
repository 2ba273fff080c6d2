import type { ConnectedAccountEntry, ConnectionStartInput, SyncStatusRow } from "@pylo/contract";
import { ownConnection, personalAccount, shareInto, withdrawShares, type OwnConnection, type Who } from "../access";
import type { Auth } from "../http/auth";
import { startConsent, type ClientKind } from "./connection-consent";
import type { Db } from "../db/db";
import type { GoogleStandin } from "./google-standin";
import { refusal } from "../refusal";

// The user's connected accounts: listing, the Google consent, sharing, syncs and disconnecting.

interface AccountRow {
  id: string;
  provider: ConnectedAccountEntry["provider"];
  email: string | null;
  purpose: "work" | "private";
  team_visible: number;
  target_account_id: string | null;
  target_account_name: string | null;
  auto_share_contacts: number;
  scopes_json: string;
  status: ConnectedAccountEntry["status"];
  connected_at: number;
  last_full_sync_at: number | null;
}

function parseScopes(json: string): string[] {
  try {
    const value = JSON.parse(json) as unknown;
    return Array.isArray(value) ? value.filter((s): s is string => typeof s === "string") : [];
  } catch {
    return [];
  }
}

export function listConnections(db: Db, who: Who): ConnectedAccountEntry[] {
  const rows = db
    .prepare(
      `SELECT c.id, c.provider, c.email, c.purpose, c.team_visible, c.target_account_id,
         a.name AS target_account_name, c.auto_share_contacts, c.scopes_json, c.status, c.connected_at,
         c.last_full_sync_at
       FROM connected_account c LEFT JOIN account a ON a.id = c.target_account_id
       WHERE c.user_id = ? ORDER BY c.connected_at, c.id`,
    )
    .all(who.userId) as AccountRow[];
  return rows.map((r) => ({
    id: r.id,
    provider: r.provider,
    email: r.email,
    purpose: r.purpose,
    teamVisible: r.team_visible === 1,
    targetAccountId: r.target_account_id,
    targetAccountName: r.target_account_name,
    autoShareContacts: r.auto_share_contacts === 1,
    scopes: parseScopes(r.scopes_json),
    status: r.status,
    connectedAt: new Date(r.connected_at),
    ...(r.last_full_sync_at !== null ? { lastFullSyncAt: new Date(r.last_full_sync_at) } : {}),
  }));
}

function ownGoogleAccount(db: Db, who: Who, id: string): OwnConnection {
  const row = ownConnection(db, who, id);
  if (row.provider !== "google") {
    throw refusal("connection_google_only");
  }
  return row;
}

/** The base address and the origins the auth server trusts, as it was configured. */
function serverAddresses(auth: Auth): { baseUrl: string; origins: string[] } {
  const trusted = auth.options.trustedOrigins;
  return { baseUrl: String(auth.options.baseURL), origins: Array.isArray(trusted) ? trusted : [] };
}

export function startConnection(
  db: Db,
  auth: Auth,
  standin: GoogleStandin | undefined,
  who: Who,
  headers: Headers,
  input: ConnectionStartInput,
): { url: string } {
  if (!standin) {
    throw refusal("connection_google_unavailable");
  }
  const { baseUrl, origins } = serverAddresses(auth);
  const clientKind: ClientKind = input.clientKind ?? "web";
  let webOrigin: string | null = null;
  if (clientKind === "web") {
    // The browser comes back to the page that asked; only an origin we serve is an address to return to.
    const origin = headers.get("origin") ?? "";
    if (!/^https?:\/\//.test(origin) || !origins.includes(origin)) {
      throw refusal("connection_page_refused");
    }
    webOrigin = origin;
  }
  let targetAccountId: string | null = null;
  if (input.targetAccountId !== undefined) {
    const team = who.memberships.find((m) => m.accountId === input.targetAccountId && m.kind === "team");
    if (!team) throw refusal("team_not_member");
    targetAccountId = team.accountId;
  }
  const url = startConsent(db, standin, baseUrl, {
    userId: who.userId,
    purpose: input.purpose,
    scopes: [...new Set(input.scopes)],
    teamVisible: input.teamVisible ?? input.purpose === "work",
    targetAccountId,
    autoShareContacts: targetAccountId !== null && (input.autoShareContacts ?? false),
    clientKind,
    webOrigin,
  });
  return { url };
}

/** Ends the connection; what it observed stays, and connecting the address again revives the row. */
export function disconnectConnection(db: Db, who: Who, id: string): Record<string, never> {
  ownConnection(db, who, id);
  db.transaction(() => {
    db.prepare("UPDATE connected_account SET status = 'revoked', agent_token_hash = NULL WHERE id = ?").run(id);
    db.prepare(
      "UPDATE sync_progress SET finished_at = ?, updated_at = ? WHERE connected_account_id = ? AND finished_at IS NULL",
    ).run(Date.now(), Date.now(), id);
  })();
  return {};
}

/**
 * Turns automatic sharing into the account's team on or off. It covers the contacts this account
 * brought that live in the user's own area; turning it off withdraws only the shares this user made
 * of them, and keeps those another of the user's accounts still shares into the same team.
 */
export function setConnectionSharing(
  db: Db,
  who: Who,
  id: string,
  autoShareContacts: boolean,
): { shared: number; revoked: number } {
  const row = ownGoogleAccount(db, who, id);
  const team = row.target_account_id;
  if (!team || !who.memberships.some((m) => m.accountId === team && m.kind === "team")) {
    throw refusal("connection_account_without_team");
  }
  const params = { id, home: personalAccount(who), team, userId: who.userId };
  return db.transaction(() => {
    db.prepare("UPDATE connected_account SET auto_share_contacts = ? WHERE id = ?").run(autoShareContacts ? 1 : 0, id);
    const contacts = (
      db
        .prepare(
          `SELECT p.id FROM connection_contact cc JOIN person p ON p.id = cc.person_id
           WHERE cc.connected_account_id = @id AND p.home_account_id = @home AND p.deleted_at IS NULL
             AND (@sharing OR NOT EXISTS (
               SELECT 1 FROM connection_contact other JOIN connected_account oc ON oc.id = other.connected_account_id
               WHERE other.person_id = p.id AND oc.id <> @id AND oc.user_id = @userId AND oc.status = 'active'
                 AND oc.target_account_id = @team AND oc.auto_share_contacts = 1))`,
        )
        .all({ ...params, sharing: autoShareContacts ? 1 : 0 }) as { id: string }[]
    ).map((p) => p.id);
    return autoShareContacts
      ? { shared: shareInto(db, "person", contacts, team, who.userId), revoked: 0 }
      : { shared: 0, revoked: withdrawShares(db, "person", contacts, team, who.userId) };
  })();
}

/**
 * Queues a sync of the account's permitted resources. This server holds no Google data to fetch,
 * so the queued sync finishes at once and only its time is recorded.
 */
export function syncConnection(db: Db, who: Who, id: string): Record<string, never> {
  const row = ownGoogleAccount(db, who, id);
  if (row.status !== "active") {
    throw refusal("connection_inactive");
  }
  if (parseScopes(row.scopes_json).length === 0) {
    throw refusal("connection_sync_forbidden");
  }
  db.prepare("UPDATE connected_account SET last_full_sync_at = ? WHERE id = ?").run(Date.now(), id);
  return {};
}

/**
 * Checks that the account's access still holds. The consent stand-in never withdraws a grant, so an
 * active account stays good; an account in error has lost its access and is marked revoked.
 */
export function refreshConnection(db: Db, who: Who, id: string): { ok: boolean } {
  const row = ownGoogleAccount(db, who, id);
  if (row.status === "active") return { ok: true };
  if (row.status === "error") {
    db.prepare("UPDATE connected_account SET status = 'revoked' WHERE id = ?").run(id);
  }
  return { ok: false };
}

/** The user's syncs that are still running: progress, or why they are held up. */
export function syncStatus(db: Db, userId: string): SyncStatusRow[] {
  const rows = db
    .prepare(
      `SELECT s.connected_account_id, s.resource, c.email, s.processed, s.total, s.blocked_reason, s.blocked_until
       FROM sync_progress s JOIN connected_account c ON c.id = s.connected_account_id
       WHERE c.user_id = ? AND c.status <> 'revoked' AND s.finished_at IS NULL
       ORDER BY c.connected_at, s.resource`,
    )
    .all(userId) as {
    connected_account_id: string;
    resource: string;
    email: string | null;
    processed: number;
    total: number | null;
    blocked_reason: string | null;
    blocked_until: number | null;
  }[];
  return rows.map((r) => ({
    connectedAccountId: r.connected_account_id,
    resource: r.resource,
    ...(r.email ? { email: r.email } : {}),
    processed: r.processed,
    ...(r.total !== null ? { total: r.total } : {}),
    ...(r.blocked_reason
      ? {
          blocked: {
            reason: r.blocked_reason,
            ...(r.blocked_until !== null ? { until: new Date(r.blocked_until).toISOString() } : {}),
          },
        }
      : {}),
  }));
}
