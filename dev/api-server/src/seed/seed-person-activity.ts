import { randomUUID } from "node:crypto";
import type { Db } from "../db/db";

// One contact of the first demo user whose profile shows every activity card: a conversation of
// e-mails, WhatsApp messages (one photo without text) and meetings longer than one page, two
// messages on either side of midnight, contacts met at the same meetings, a colleague who met her
// too, and a LinkedIn address.

export const ACTIVITY_SHOWCASE = {
  name: "Miriam Sonnleitner",
  email: "miriam.sonnleitner@hafenlicht.example",
  linkedinUrl: "https://www.linkedin.com/in/miriam-sonnleitner",
  /** Interactions of the first demo user with her. */
  conversationSize: 120,
} as const;

const HOUR = 3_600_000;
const DAY = 24 * HOUR;

const EMAIL_SUBJECTS = [
  "Angebot Hafenlicht Relaunch",
  "Re: Termin nächste Woche",
  "Unterlagen zum Workshop",
  "Kurze Rückfrage zur Rechnung",
];
const WHATSAPP_TEXTS = [
  "Bin in 10 Minuten da!",
  "Danke dir für gestern — war ein richtig gutes Gespräch.",
  "Hast du die Folien noch?\nDann schick ich sie weiter.",
  "Passt, bis Donnerstag 👍",
];
const MEETINGS = ["Kennenlernen", "Quartalsgespräch", "Workshop Hafenlicht"];

interface Demo {
  accountId: string;
  userId: string;
  colleagueId: string;
  teamId: string;
  now: number;
}

export function seedPersonActivity(db: Db, { accountId, userId, colleagueId, teamId, now }: Demo): void {
  const id = randomUUID();
  const created = now - 400 * DAY;
  db.prepare(
    `INSERT INTO person (id, home_account_id, display_name, location, linkedin_url, origin, created_at, updated_at)
     VALUES (?, ?, ?, 'Hamburg, Deutschland', ?, 'google', ?, ?)`,
  ).run(id, accountId, ACTIVITY_SHOWCASE.name, ACTIVITY_SHOWCASE.linkedinUrl, created, created);
  db.prepare("INSERT INTO person_email (id, person_id, email, is_primary) VALUES (?, ?, ?, 1)").run(
    randomUUID(),
    id,
    ACTIVITY_SHOWCASE.email,
  );
  db.prepare("INSERT INTO person_phone (id, person_id, phone, type) VALUES (?, ?, '+49 171 5550188', 'mobile')").run(
    randomUUID(),
    id,
  );
  db.prepare(
    "INSERT INTO record_share (subject_type, subject_id, account_id, shared_by, shared_at) VALUES ('person', ?, ?, ?, ?)",
  ).run(id, teamId, userId, created);
  const score = db.prepare("INSERT INTO relationship (person_id, user_id, score) VALUES (?, ?, ?)");
  score.run(id, userId, 78);
  score.run(id, colleagueId, 35);

  const insert = db.prepare(
    `INSERT INTO interaction (id, person_id, user_id, kind, direction, subject, occurred_at, body, message_kind)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  );
  // Whole days back from two days ago, at office hours; every fifth row a meeting, then e-mails and chats.
  const meetings: number[] = [];
  const start = new Date(now - 2 * DAY);
  start.setHours(9, 30, 0, 0);
  for (let i = 0; i < ACTIVITY_SHOWCASE.conversationSize - 2; i++) {
    const at = start.getTime() - Math.floor(i / 2) * 3 * DAY - (i % 2) * 3 * HOUR;
    const direction = i % 3 === 0 ? "outbound" : "inbound";
    if (i % 5 === 0) {
      insert.run(randomUUID(), id, userId, "meeting", null, MEETINGS[i % 3], at, null, null);
      meetings.push(at);
    } else if (i % 5 === 1 || i % 5 === 3) {
      insert.run(randomUUID(), id, userId, "email", direction, EMAIL_SUBJECTS[i % 4], at, null, null);
    } else if (i === 7) insert.run(randomUUID(), id, userId, "whatsapp", "inbound", null, at, null, "image");
    else insert.run(randomUUID(), id, userId, "whatsapp", direction, null, at, WHATSAPP_TEXTS[i % 4], "text");
  }
  // A minute apart across midnight, a week back.
  const midnight = new Date(now - 7 * DAY);
  midnight.setHours(0, 0, 30, 0);
  insert.run(
    randomUUID(),
    id,
    userId,
    "whatsapp",
    "outbound",
    null,
    midnight.getTime() - 60_000,
    "Gute Nacht!",
    "text",
  );
  insert.run(randomUUID(), id, userId, "whatsapp", "inbound", null, midnight.getTime(), "Dir auch 🌙", "text");

  // Two other contacts were at some of her meetings: the connections of shared meetings.
  const others = db
    .prepare(
      `SELECT id FROM person WHERE home_account_id = ? AND id <> ? AND deleted_at IS NULL
       AND display_name NOT LIKE '%.%' ORDER BY name_key LIMIT 2`,
    )
    .all(accountId, id) as { id: string }[];
  others.forEach((other, n) => {
    for (const at of meetings.slice(0, n === 0 ? 3 : 1)) {
      insert.run(randomUUID(), other.id, userId, "meeting", null, "Workshop Hafenlicht", at, null, null);
    }
  });
  // Entries of her lists are the timeline's events.
  const addToList = db.prepare(
    `INSERT OR IGNORE INTO list_member (list_id, subject_id, added_at)
     SELECT id, ?, ? FROM list WHERE home_account_id = ? AND subject_type = 'person' AND kind = 'static'
     ORDER BY name LIMIT 1 OFFSET ?`,
  );
  addToList.run(id, now - 90 * DAY, accountId, 0);
  addToList.run(id, now - 20 * DAY, accountId, 1);
  for (const daysAgo of [12, 140, 300]) {
    insert.run(randomUUID(), id, colleagueId, "meeting", null, "Workshop Hafenlicht", now - daysAgo * DAY, null, null);
  }
}
