import { randomUUID } from "node:crypto";
import type { Refused, TrashEntry } from "@pylo/contract";
import type { Db } from "../db/db";
import { personalAccount, type Who } from "../access";
import { mailboxKey, phoneKey as numberKey } from "../identity";

// Deleting a contact leaves a suppression behind: the syncs recognise the contact by its
// addresses and numbers and leave it out until the user restores it.

export const emailKey = (email: string) => `email:${mailboxKey(email)}`;
export const phoneKey = (phone: string) => `phone:+${numberKey(phone)}`;

/** Writes one suppression per card; called inside the transaction that deletes the cards. */
export function suppressPeople(db: Db, who: Who, accountId: string, personIds: string[], now: number): void {
  const card = db.prepare("SELECT display_name FROM person WHERE id = ?");
  const emails = db.prepare("SELECT email FROM person_email WHERE person_id = ? ORDER BY is_primary DESC, rowid");
  const phones = db.prepare("SELECT phone FROM person_phone WHERE person_id = ?");
  const insert = db.prepare(
    `INSERT INTO person_suppression (id, account_id, person_id, source_id, display_name, email, keys_json, decided_by, decided_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  );
  for (const id of personIds) {
    const { display_name } = card.get(id) as { display_name: string };
    const mails = (emails.all(id) as { email: string }[]).map((r) => r.email);
    const keys = [...mails.map(emailKey), ...(phones.all(id) as { phone: string }[]).map((r) => phoneKey(r.phone))];
    insert.run(
      randomUUID(),
      accountId,
      id,
      `person:${id}`,
      display_name,
      mails[0] ?? null,
      JSON.stringify([...new Set(keys)]),
      who.userId,
      now,
    );
  }
}

/** Whether one of `keys` belongs to a contact the account's owner deleted. */
export function isSuppressed(db: Db, accountId: string, keys: string[]): boolean {
  if (keys.length === 0) return false;
  return (
    db
      .prepare(
        `SELECT 1 FROM person_suppression s, json_each(s.keys_json) k
         WHERE s.account_id = ? AND k.value IN (SELECT value FROM json_each(?)) LIMIT 1`,
      )
      .get(accountId, JSON.stringify(keys)) !== undefined
  );
}

export function listDeleted(db: Db, who: Who): TrashEntry[] {
  const rows = db
    .prepare(
      `SELECT id, display_name, source_id, email, decided_at FROM person_suppression
       WHERE account_id = ? ORDER BY decided_at DESC, id`,
    )
    .all(personalAccount(who)) as {
    id: string;
    display_name: string | null;
    source_id: string;
    email: string | null;
    decided_at: number;
  }[];
  return rows.map((r) => ({
    id: r.id,
    displayName: r.display_name,
    sourceId: r.source_id,
    email: r.email,
    decidedAt: new Date(r.decided_at),
  }));
}

/**
 * Lifts the user's own suppressions; a card that still exists comes back at once, the others
 * are recreated by the next sync that sees them. Entries not in the user's trash are refused.
 */
export function restorePeople(db: Db, who: Who, suppressionIds: string[]): { restored: number; refused: Refused } {
  const account = personalAccount(who);
  const find = db.prepare("SELECT person_id FROM person_suppression WHERE id = ? AND account_id = ?");
  const drop = db.prepare("DELETE FROM person_suppression WHERE id = ?");
  const revive = db.prepare(
    "UPDATE person SET deleted_at = NULL, updated_at = ? WHERE id = ? AND home_account_id = ? AND deleted_at IS NOT NULL",
  );
  const now = Date.now();
  let restored = 0;
  const refused: Refused = [];
  db.transaction(() => {
    for (const id of new Set(suppressionIds)) {
      const row = find.get(id, account) as { person_id: string | null } | undefined;
      if (!row) {
        refused.push({ id, reason: "not_found" });
        continue;
      }
      drop.run(id);
      if (row.person_id) revive.run(now, row.person_id, account);
      restored++;
    }
  })();
  return { restored, refused };
}
