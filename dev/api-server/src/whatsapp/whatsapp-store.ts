import { createHash, randomUUID } from "node:crypto";
import type { IncomingMessage, ServerResponse } from "node:http";
import { ORPCError } from "@orpc/server";
import {
  WhatsAppMessageBatch,
  type ConnectionMessage,
  type UnmatchedIdentity,
  type WhatsAppMessage,
} from "@pylo/contract";
import { authorise } from "../connections/agent-reports";
import type { Db } from "../db/db";
import { decodePathPart, HttpError, readJson, sendJson } from "../http/http-util";
import { withRowsHeld } from "../people/network-rows";
import { ownConnection, visiblePeople, type Who } from "../access";
import { isSuppressed, phoneKey as suppressionKey } from "../people/trash";
import { phoneHolders, phoneKey } from "../identity";
import { refusal } from "../refusal";
import type { Writes } from "../writes/write-thread";

// The messages the sync agent hands over, the chat partners (identities) they come from, and the
// person each identity belongs to. Messages of an identity with a person count as interactions.

export const MESSAGE_BATCH_PREFIX = "/api/v1/whatsapp/messages/";

interface Owner {
  user_id: string;
  home: string;
  settings_json: string;
}

interface IdentityRow {
  id: string;
  person_id: string | null;
  phone_e164: string | null;
  display_name: string | null;
}

const normalisePhone = (phone: string | undefined) => {
  const digits = phoneKey(phone ?? "");
  return digits.length >= 5 ? `+${digits}` : null;
};

/** The user's own living card with this number, unless the user deleted that contact. */
function matchPerson(db: Db, owner: Owner, jid: string, phone: string | null): string | null {
  if (!phone || jid.endsWith("@lid")) return null;
  if (isSuppressed(db, owner.home, [suppressionKey(phone)])) return null;
  return phoneHolders(db, { home: owner.home }, [phone])[0]?.id ?? null;
}

function observeIdentity(db: Db, connectionId: string, jid: string, identity: IdentityRow, now: number): void {
  const payload = { jid, phoneE164: identity.phone_e164, displayName: identity.display_name };
  const hash = createHash("sha256").update(JSON.stringify(payload)).digest("hex");
  const last = db
    .prepare(
      `SELECT content_hash FROM external_observation WHERE connected_account_id = ? AND external_id = ?
       ORDER BY observed_at DESC LIMIT 1`,
    )
    .get(connectionId, jid) as { content_hash: string } | undefined;
  if (last?.content_hash === hash) return;
  db.prepare(
    `INSERT INTO external_observation (id, connected_account_id, provider, external_id, record_kind, display_name,
       phone, content_hash, observed_at) VALUES (?, ?, 'whatsapp', ?, 'contact', ?, ?, ?, ?)`,
  ).run(randomUUID(), connectionId, jid, identity.display_name, identity.phone_e164, hash, now);
}

/** The identity of a message's chat partner, created or brought up to date, and matched to a person. */
function identityFor(db: Db, connectionId: string, owner: Owner, message: WhatsAppMessage, now: number): IdentityRow {
  const jid = message.counterpartId ?? message.chatId;
  const phone = normalisePhone(message.counterpartPhone);
  const name = message.counterpartName?.trim() || null;
  let identity = db
    .prepare(
      "SELECT id, person_id, phone_e164, display_name FROM whatsapp_identity WHERE connected_account_id = ? AND jid = ?",
    )
    .get(connectionId, jid) as IdentityRow | undefined;
  if (!identity) {
    identity = { id: randomUUID(), person_id: null, phone_e164: phone, display_name: name };
    db.prepare(
      `INSERT INTO whatsapp_identity (id, connected_account_id, jid, phone_e164, display_name, created_at, updated_at)
       VALUES (?, ?, ?, ?, ?, ?, ?)`,
    ).run(identity.id, connectionId, jid, phone, name, now, now);
  } else if ((phone && phone !== identity.phone_e164) || (name && name !== identity.display_name)) {
    identity = { ...identity, phone_e164: phone ?? identity.phone_e164, display_name: name ?? identity.display_name };
    db.prepare("UPDATE whatsapp_identity SET phone_e164 = ?, display_name = ?, updated_at = ? WHERE id = ?").run(
      identity.phone_e164,
      identity.display_name,
      now,
      identity.id,
    );
  }
  const alive =
    identity.person_id !== null &&
    db.prepare("SELECT 1 FROM person WHERE id = ? AND deleted_at IS NULL").get(identity.person_id) !== undefined;
  if (!alive) {
    const personId = matchPerson(db, owner, jid, identity.phone_e164);
    if (personId !== identity.person_id) {
      db.prepare("UPDATE whatsapp_identity SET person_id = ?, updated_at = ? WHERE id = ?").run(
        personId,
        now,
        identity.id,
      );
      identity = { ...identity, person_id: personId };
    }
  }
  observeIdentity(db, connectionId, jid, identity, now);
  return identity;
}

/** Stores one batch from the agent; a message seen before is kept as it was. */
export function storeMessageBatch(db: Db, batch: WhatsAppMessageBatch): { stored: number } {
  const owner = db
    .prepare(
      `SELECT c.user_id, a.id AS home, c.settings_json FROM connected_account c
       JOIN account_member m ON m.user_id = c.user_id JOIN account a ON a.id = m.account_id AND a.kind = 'personal'
       WHERE c.id = ?`,
    )
    .get(batch.connectedAccountId) as Owner | undefined;
  if (!owner) throw refusal("connection_missing");
  const settings = JSON.parse(owner.settings_json) as { storeMessageText?: boolean; onlyKnownContacts?: boolean };
  const insertMessage = db.prepare(
    `INSERT OR IGNORE INTO whatsapp_message (id, connected_account_id, identity_id, external_id, chat_id, direction,
       kind, text, occurred_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  );
  const now = Date.now();
  return withRowsHeld(db, () => {
    let stored = 0;
    for (const message of batch.messages) {
      const identity = identityFor(db, batch.connectedAccountId, owner, message, now);
      if (settings.onlyKnownContacts && !identity.person_id) continue;
      const id = randomUUID();
      const text = settings.storeMessageText === false ? null : message.text;
      const occurredAt = Date.parse(message.occurredAt);
      const added = insertMessage.run(
        id,
        batch.connectedAccountId,
        identity.id,
        message.externalId,
        message.chatId,
        message.direction,
        message.kind,
        text,
        occurredAt,
      ).changes;
      if (added === 0) continue;
      stored++;
      if (identity.person_id) addInteraction(db, owner.user_id, identity.person_id, id, message.direction, occurredAt);
    }
    return { stored };
  });
}

function addInteraction(db: Db, userId: string, personId: string, messageId: string, direction: string, at: number) {
  db.prepare(
    `INSERT OR IGNORE INTO interaction (id, person_id, user_id, kind, direction, occurred_at)
     VALUES (?, ?, ?, 'whatsapp', ?, ?)`,
  ).run(messageId, personId, userId, direction, at);
}

/** The agent's batch, stored by the writer thread: a large one must not hold up other users' calls. */
export async function handleMessageBatch(db: Db, writes: Writes, req: IncomingMessage, res: ServerResponse, url: URL) {
  if (!url.pathname.startsWith(MESSAGE_BATCH_PREFIX)) return false;
  if (req.method !== "POST") throw new HttpError(405, "Method Not Supported");
  const accountId = decodePathPart(url.pathname.slice(MESSAGE_BATCH_PREFIX.length));
  authorise(db, req, accountId, "whatsapp");
  const parsed = WhatsAppMessageBatch.safeParse(await readJson(req));
  if (!parsed.success) {
    sendJson(res, 400, { message: "invalid message batch", issues: parsed.error.issues });
    return true;
  }
  if (parsed.data.connectedAccountId !== accountId) {
    throw new HttpError(400, "connectedAccountId does not match the address");
  }
  const result = await writes.run("storeMessageBatch", parsed.data).catch((error: unknown) => {
    // The connection went away after its token was checked.
    if (error instanceof ORPCError) throw new HttpError(error.status, error.message);
    throw error;
  });
  sendJson(res, 200, result);
  return true;
}

// ---------------------------------------------------------------- reads and the manual match

const ownIdentities = `SELECT i.id FROM whatsapp_identity i JOIN connected_account c ON c.id = i.connected_account_id
  WHERE c.user_id = @userId`;

/** Identities of the user's own connections without a living person, except deleted contacts. */
export function listUnmatched(db: Db, who: Who, limit: number, offset: number) {
  const where = `i.id IN (${ownIdentities})
    AND (i.person_id IS NULL OR NOT EXISTS (SELECT 1 FROM person p WHERE p.id = i.person_id AND p.deleted_at IS NULL))
    AND NOT EXISTS (
      SELECT 1 FROM person_suppression s JOIN account_member m ON m.account_id = s.account_id, json_each(s.keys_json) k
      WHERE m.user_id = @userId AND k.value = 'phone:+' || pylo_phone_key(i.phone_e164))`;
  const params = { userId: who.userId, limit, offset };
  const total = (
    db.prepare(`SELECT count(*) AS n FROM whatsapp_identity i WHERE ${where}`).get(params) as { n: number }
  ).n;
  const rows = db
    .prepare(
      `SELECT i.id, i.jid, i.phone_e164, i.display_name,
         (SELECT count(*) FROM whatsapp_message w WHERE w.identity_id = i.id) AS message_count
       FROM whatsapp_identity i WHERE ${where}
       ORDER BY message_count DESC, i.created_at, i.id LIMIT @limit OFFSET @offset`,
    )
    .all(params) as {
    id: string;
    jid: string;
    phone_e164: string | null;
    display_name: string | null;
    message_count: number;
  }[];
  return {
    total,
    rows: rows.map((r): UnmatchedIdentity => ({
      id: r.id,
      sourceId: r.jid,
      messageCount: r.message_count,
      rawPayload: { jid: r.jid, phoneE164: r.phone_e164, displayName: r.display_name },
      counterpartName: r.display_name,
      counterpartPhone: r.phone_e164,
      counterpartJid: r.jid,
    })),
  };
}

export function listMessages(db: Db, who: Who, connectedAccountId: string, limit: number, offset: number) {
  ownConnection(db, who, connectedAccountId, "whatsapp");
  const total = (
    db.prepare("SELECT count(*) AS n FROM whatsapp_message WHERE connected_account_id = ?").get(connectedAccountId) as {
      n: number;
    }
  ).n;
  const rows = db
    .prepare(
      `SELECT w.id, w.direction, w.kind, w.occurred_at, w.text, i.display_name, i.phone_e164, i.jid,
         p.id AS person_id, p.display_name AS person_name
       FROM whatsapp_message w JOIN whatsapp_identity i ON i.id = w.identity_id
       LEFT JOIN person p ON p.id = i.person_id AND p.deleted_at IS NULL
       WHERE w.connected_account_id = ? ORDER BY w.occurred_at DESC, w.id LIMIT ? OFFSET ?`,
    )
    .all(connectedAccountId, limit, offset) as {
    id: string;
    direction: "inbound" | "outbound";
    kind: string;
    occurred_at: number;
    text: string | null;
    display_name: string | null;
    phone_e164: string | null;
    jid: string;
    person_id: string | null;
    person_name: string | null;
  }[];
  return {
    total,
    rows: rows.map((r): ConnectionMessage => ({
      id: r.id,
      direction: r.direction,
      kind: r.kind,
      occurredAt: new Date(r.occurred_at),
      text: r.text,
      counterpartName: r.display_name,
      counterpartPhone: r.phone_e164,
      counterpartJid: r.jid,
      personId: r.person_id,
      personName: r.person_name,
    })),
  };
}

/** Gives an identity of one of the user's own connections to a person the user can see. */
export function assignUnmatched(db: Db, who: Who, identityId: string, personId: string): Record<string, never> {
  const identity = db
    .prepare(
      `SELECT i.id, c.user_id FROM whatsapp_identity i JOIN connected_account c ON c.id = i.connected_account_id
       WHERE i.id = ? AND c.user_id = ?`,
    )
    .get(identityId, who.userId) as { id: string; user_id: string } | undefined;
  if (!identity) throw refusal("phone_missing");
  if (visiblePeople(db, who, [personId]).length !== 1) {
    throw refusal("person_missing");
  }
  withRowsHeld(db, () => {
    db.prepare("UPDATE whatsapp_identity SET person_id = ?, updated_at = ? WHERE id = ?").run(
      personId,
      Date.now(),
      identityId,
    );
    const messages = db
      .prepare("SELECT id, direction, occurred_at FROM whatsapp_message WHERE identity_id = ?")
      .all(identityId) as { id: string; direction: string; occurred_at: number }[];
    // Messages counted for an earlier person move with the identity.
    db.prepare(
      "DELETE FROM interaction WHERE kind = 'whatsapp' AND id IN (SELECT id FROM whatsapp_message WHERE identity_id = ?)",
    ).run(identityId);
    for (const m of messages) addInteraction(db, who.userId, personId, m.id, m.direction, m.occurred_at);
  });
  return {};
}
