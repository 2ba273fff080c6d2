import { randomUUID } from "node:crypto";
import type { Db } from "./db";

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
