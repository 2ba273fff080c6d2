import { randomBytes, randomUUID } from "node:crypto";
import type { WhatsAppConnection } from "@pylo/contract";
import { hashAgentToken } from "../connections/agent-reports";
import type { Db } from "../db/db";
import { refusal } from "../refusal";

// The live WhatsApp connection: the desktop program's sync agent reports with the token issued here.

interface Who {
  userId: string;
}

function settingsOf(json: string): WhatsAppConnection["settings"] {
  let value: unknown;
  try {
    value = JSON.parse(json);
  } catch {
    return {};
  }
  const settings = (typeof value === "object" && value !== null ? value : {}) as Record<string, unknown>;
  return {
    ...(typeof settings.deviceName === "string" ? { deviceName: settings.deviceName } : {}),
    ...(typeof settings.lastSeenAt === "string" ? { lastSeenAt: settings.lastSeenAt } : {}),
  };
}

/** The user's WhatsApp connections, newest first. */
export function whatsappConnectionStatus(db: Db, who: Who): WhatsAppConnection[] {
  const rows = db
    .prepare(
      `SELECT id, status, external_account_id, settings_json FROM connected_account
       WHERE user_id = ? AND provider = 'whatsapp' ORDER BY connected_at DESC, id`,
    )
    .all(who.userId) as {
    id: string;
    status: WhatsAppConnection["status"];
    external_account_id: string | null;
    settings_json: string;
  }[];
  return rows.map((r) => ({
    id: r.id,
    status: r.status,
    externalAccountId: r.external_account_id,
    settings: settingsOf(r.settings_json),
  }));
}

/**
 * A new live connection with its own agent token. The token is answered once and kept only as a
 * hash; the agent proves itself with it when it reports.
 */
export function createLiveWhatsApp(
  db: Db,
  who: Who,
  input: { onlyKnownContacts: boolean; storeMessageText: boolean },
): { agentToken: string; connectedAccountId: string } {
  const id = randomUUID();
  const agentToken = randomBytes(32).toString("base64url");
  const settings = {
    onlyKnownContacts: input.onlyKnownContacts,
    storeMessageText: input.storeMessageText,
    importSource: "live",
  };
  db.prepare(
    `INSERT INTO connected_account (id, user_id, provider, purpose, status, external_account_id, settings_json,
       agent_token_hash, connected_at)
     VALUES (?, ?, 'whatsapp', 'private', 'pending', ?, ?, ?, ?)`,
  ).run(id, who.userId, `live:${id}`, JSON.stringify(settings), hashAgentToken(agentToken), Date.now());
  return { agentToken, connectedAccountId: id };
}

/** Ends the connection: its agent token stops working; messages already imported are kept. */
export function disconnectWhatsApp(
  db: Db,
  who: Who,
  input: { id: string; deleteInteractions: boolean },
): Record<string, never> {
  const row = db
    .prepare("SELECT id FROM connected_account WHERE id = ? AND user_id = ? AND provider = 'whatsapp'")
    .get(input.id, who.userId);
  if (!row) throw refusal("connection_missing");
  if (input.deleteInteractions) {
    // Imported messages are not kept per connection here, so they cannot be told apart for deletion.
    throw refusal("whatsapp_connection_messages");
  }
  db.transaction(() => {
    db.prepare("UPDATE connected_account SET status = 'revoked', agent_token_hash = NULL WHERE id = ?").run(input.id);
    db.prepare(
      "UPDATE sync_progress SET finished_at = ?, updated_at = ? WHERE connected_account_id = ? AND finished_at IS NULL",
    ).run(Date.now(), Date.now(), input.id);
  })();
  return {};
}

/**
 * The same WhatsApp account linked again (a reconnect creates a new connection) replaces the user's
 * earlier links to it: they would only show as stale duplicates, and their agents may no longer report.
 */
export function supersedeEarlierWhatsAppLinks(db: Db, connectedAccountId: string, externalAccountId: string): void {
  db.prepare(
    `UPDATE connected_account SET status = 'revoked', agent_token_hash = NULL
     WHERE provider = 'whatsapp' AND id <> @id AND status <> 'revoked' AND external_account_id = @external
       AND user_id = (SELECT user_id FROM connected_account WHERE id = @id)
       AND connected_at <= (SELECT connected_at FROM connected_account WHERE id = @id)`,
  ).run({ id: connectedAccountId, external: externalAccountId });
}
