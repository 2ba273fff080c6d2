import { randomUUID } from "node:crypto";
import type { Db } from "../db/db";
import { storeMessageBatch } from "../whatsapp/whatsapp-store";

const DAY = 86_400_000;

/** Demo trash: a deleted card and a calendar attendee that was never more than an address. */
export function seedTrash(db: Db, accountId: string, userId: string, now: number): void {
  const insert = db.prepare(
    `INSERT INTO person_suppression (id, account_id, person_id, source_id, display_name, email, keys_json, decided_by, decided_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  );
  const personId = randomUUID();
  db.prepare(
    `INSERT INTO person (id, home_account_id, display_name, origin, created_at, updated_at, deleted_at)
     VALUES (?, ?, 'Bernd Schattenberg', 'google', ?, ?, ?)`,
  ).run(personId, accountId, now - 200 * DAY, now - 3 * DAY, now - 3 * DAY);
  db.prepare("INSERT INTO person_email (id, person_id, email, is_primary) VALUES (?, ?, ?, 1)").run(
    randomUUID(),
    personId,
    "bernd.schattenberg@example.org",
  );
  insert.run(
    randomUUID(),
    accountId,
    personId,
    `person:${personId}`,
    "Bernd Schattenberg",
    "bernd.schattenberg@example.org",
    JSON.stringify(["email:bernd.schattenberg@example.org"]),
    userId,
    now - 3 * DAY,
  );
  insert.run(
    randomUUID(),
    accountId,
    null,
    "attendee:raumbuchung@konferenz.example",
    null,
    "raumbuchung@konferenz.example",
    JSON.stringify(["email:raumbuchung@konferenz.example"]),
    userId,
    now - 12 * DAY,
  );
}

/**
 * A linked WhatsApp account with a known contact, an unknown number, a LID-addressed chat and a
 * picture without text, delivered as the sync agent would deliver it.
 */
export function seedWhatsApp(db: Db, accountId: string, userId: string, now: number): void {
  const connectionId = randomUUID();
  db.prepare(
    `INSERT INTO connected_account (id, user_id, provider, purpose, status, external_account_id, settings_json,
       connected_at, last_seen_at) VALUES (?, ?, 'whatsapp', 'private', 'active', ?, ?, ?, ?)`,
  ).run(
    connectionId,
    userId,
    "live:4915112345678",
    JSON.stringify({ storeMessageText: true, onlyKnownContacts: false, importSource: "live" }),
    now - 30 * DAY,
    now - 3600_000,
  );
  const personId = randomUUID();
  db.prepare(
    `INSERT INTO person (id, home_account_id, display_name, origin, created_at, updated_at)
     VALUES (?, ?, 'Clara Wellenreiter', 'whatsapp', ?, ?)`,
  ).run(personId, accountId, now - 30 * DAY, now - 30 * DAY);
  db.prepare("INSERT INTO person_phone (id, person_id, phone, type) VALUES (?, ?, ?, 'mobile')").run(
    randomUUID(),
    personId,
    "+49 160 5550123",
  );
  const at = (hoursAgo: number) => new Date(now - hoursAgo * 3600_000).toISOString();
  const chat = (jid: string, phone: string | undefined, name: string) => ({
    chatId: jid,
    counterpartId: jid,
    ...(phone ? { counterpartPhone: phone } : {}),
    counterpartName: name,
  });
  const clara = chat("491605550123@s.whatsapp.net", "+491605550123", "Clara");
  const unknown = chat("491775550456@s.whatsapp.net", "+491775550456", "Tobi Surfshop");
  const lid = chat("207712345678901@lid", undefined, "Mira");
  storeMessageBatch(db, {
    connectedAccountId: connectionId,
    messages: [
      {
        ...clara,
        externalId: "seed-1",
        direction: "inbound",
        text: "Sehen wir uns Donnerstag?",
        kind: "text",
        occurredAt: at(50),
      },
      {
        ...clara,
        externalId: "seed-2",
        direction: "outbound",
        text: "Gern, 18 Uhr am Hafen.",
        kind: "text",
        occurredAt: at(49),
      },
      {
        ...unknown,
        externalId: "seed-3",
        direction: "inbound",
        text: "Ihr Board ist abholbereit.",
        kind: "text",
        occurredAt: at(20),
      },
      { ...unknown, externalId: "seed-4", direction: "inbound", text: null, kind: "image", occurredAt: at(19) },
      {
        ...lid,
        externalId: "seed-5",
        direction: "inbound",
        text: "Hi! Hier ist Mira von der Konferenz.",
        kind: "text",
        occurredAt: at(5),
      },
    ],
  });
}
