import { randomUUID } from "node:crypto";
import type { Db } from "../db/db";

// A hand-made person of the first demo user on whom every card of the person profile shows:
// facts and stations, addresses and phones of several countries, tags, attributes, a list with
// its own attribute and a stage move, shared meetings, a duplicate card to merge by address,
// and a card holding the user's own address to claim.

export const PERSON_SHOWCASE = {
  name: "Greta Sommerfeld",
  duplicate: "G. Sommerfeld",
  duplicateEmail: "greta.sommerfeld@gmail.com",
  companyEmail: "partner@hafenlicht.example",
  list: "Investoren Seed-Runde",
} as const;

const DAY = 86_400_000;

interface Users {
  annaId: string;
  jonasId: string;
  annaHome: string;
  teamId: string;
  annaEmail: string;
  annaName: string;
}

export function seedPersonShowcase(db: Db, u: Users): void {
  const now = Date.now();
  const person = db.prepare(
    `INSERT INTO person (id, home_account_id, display_name, location, birthday, met_note, introduced_by, origin,
       created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  );
  const email = db.prepare("INSERT INTO person_email (id, person_id, email, is_primary) VALUES (?, ?, ?, ?)");
  const phone = db.prepare("INSERT INTO person_phone (id, person_id, phone, type) VALUES (?, ?, ?, ?)");
  const talk = db.prepare(
    "INSERT INTO interaction (id, person_id, user_id, kind, direction, subject, occurred_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
  );
  const field = db.prepare(
    `INSERT INTO custom_field (id, account_id, subject_type, scope, list_id, key, label, data_type, options_json,
       created_by, created_at) VALUES (?, ?, 'person', ?, ?, ?, ?, ?, ?, ?, ?)`,
  );
  const value = db.prepare(
    `INSERT INTO custom_field_value (field_id, subject_id, list_id, value, updated_by, updated_at)
     VALUES (?, ?, ?, ?, ?, ?)`,
  );

  const greta = randomUUID();
  person.run(
    greta,
    u.annaHome,
    PERSON_SHOWCASE.name,
    "Hamburg",
    "1987-06-14",
    "Auf der Hafenkonferenz beim Mittagessen, danach lange über Seed-Runden geredet.",
    "Jonas Weber",
    "manual",
    now - 300 * DAY,
    now - 3 * DAY,
  );
  email.run(randomUUID(), greta, "greta@sommerfeld-partners.example", 1);
  email.run(randomUUID(), greta, "greta.privat@mail.example", 0);
  phone.run(randomUUID(), greta, "+49 40 5551234", "work");
  phone.run(randomUUID(), greta, "0041 (44) 555-12-12", "mobile");
  phone.run(randomUUID(), greta, "+44 20 7946 0018", null);

  const hafenlicht = randomUUID();
  db.prepare(
    `INSERT INTO company (id, home_account_id, name, website, domain, hq_city, hq_country, origin, created_at)
     VALUES (?, ?, 'Hafenlicht Logistik', 'https://hafenlicht.example', 'hafenlicht.example', 'Hamburg', 'DE', 'manual', ?)`,
  ).run(hafenlicht, u.annaHome, now - 500 * DAY);
  db.prepare("INSERT INTO company_email (id, company_id, email, created_at) VALUES (?, ?, ?, ?)").run(
    randomUUID(),
    hafenlicht,
    PERSON_SHOWCASE.companyEmail,
    now,
  );
  const station = db.prepare(
    `INSERT INTO employment (id, person_id, company_id, company_name, title, started_on, ended_on, is_current,
       description, manual) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  );
  station.run(
    randomUUID(),
    greta,
    hafenlicht,
    "Hafenlicht Logistik",
    "Head of Partnerships",
    "2020-02",
    null,
    1,
    null,
    0,
  );
  station.run(
    randomUUID(),
    greta,
    null,
    "Elbufer Consulting",
    "Beraterin",
    "2014-03",
    "2019-12",
    0,
    "Markteintritte für Logistik-Start-ups.",
    1,
  );

  for (const name of ["Investor", "Mentor"]) {
    db.prepare(
      "INSERT OR IGNORE INTO person_tag (person_id, tag_id) SELECT ?, id FROM tag WHERE account_id = ? AND name = ?",
    ).run(greta, u.annaHome, name);
  }
  db.prepare("INSERT INTO relationship (person_id, user_id, score) VALUES (?, ?, 84), (?, ?, 35)").run(
    greta,
    u.annaId,
    greta,
    u.jonasId,
  );
  db.prepare(
    "INSERT INTO record_share (subject_type, subject_id, account_id, shared_by, shared_at) VALUES ('person', ?, ?, ?, ?)",
  ).run(greta, u.teamId, u.annaId, now - 60 * DAY);

  // Meetings, two of them with colleagues of hers from the demo network, and messages.
  const others = db
    .prepare("SELECT id FROM person WHERE home_account_id = ? AND id <> ? AND deleted_at IS NULL ORDER BY id LIMIT 2")
    .all(u.annaHome, greta) as { id: string }[];
  const kinds = ["meeting", "email", "whatsapp", "call", "email", "meeting"] as const;
  for (let i = 0; i < 14; i++) {
    const kind = kinds[i % kinds.length]!;
    const at = now - (2 + i * 23) * DAY - i * 3_600_000;
    const subject = kind === "meeting" ? ["Kennenlernen", "Quartalsgespräch", "Term Sheet"][i % 3]! : null;
    talk.run(randomUUID(), greta, u.annaId, kind, kind === "meeting" ? null : "inbound", subject, at);
    if (kind === "meeting") {
      for (const other of others.slice(0, i % 2 === 0 ? 2 : 1)) {
        talk.run(randomUUID(), other.id, u.annaId, "meeting", null, subject, at);
      }
    }
  }
  talk.run(randomUUID(), greta, u.jonasId, "meeting", null, "Intro", now - 250 * DAY);

  // Her own attributes: the demo ticket size and a choice.
  const ticket = db
    .prepare("SELECT id FROM custom_field WHERE account_id = ? AND key = 'ticketgroesse'")
    .get(u.annaHome) as { id: string } | undefined;
  if (ticket) value.run(ticket.id, greta, "", 250_000, u.annaId, now);
  const phase = randomUUID();
  const warm = randomUUID();
  field.run(
    phase,
    u.annaHome,
    "record",
    null,
    "phase",
    "Phase",
    "select",
    JSON.stringify(["Kalt", "Warm", "Heiß"].map((label) => ({ id: label === "Warm" ? warm : randomUUID(), label }))),
    u.annaId,
    now,
  );
  value.run(phase, greta, "", warm, u.annaId, now);

  // A place in the investor list with a value of the list's own attribute and a stage move.
  const list = db
    .prepare("SELECT id FROM list WHERE home_account_id = ? AND name = ?")
    .get(u.annaHome, PERSON_SHOWCASE.list) as { id: string } | undefined;
  if (list) {
    db.prepare("INSERT OR IGNORE INTO list_member (list_id, subject_id, added_at) VALUES (?, ?, ?)").run(
      list.id,
      greta,
      now - 40 * DAY,
    );
    const ticketField = randomUUID();
    field.run(ticketField, u.annaHome, "list", list.id, "zusage", "Zusage", "text", "[]", u.annaId, now);
    value.run(ticketField, greta, list.id, "250k mündlich", u.annaId, now);
    // The list's pipeline stages where it has them.
    const stage = (name: string, position: number) => {
      const known = db.prepare("SELECT id FROM list_stage WHERE list_id = ? AND name = ?").get(list.id, name) as
        { id: string } | undefined;
      if (known) return known.id;
      const id = randomUUID();
      db.prepare("INSERT INTO list_stage (id, list_id, name, position, created_at) VALUES (?, ?, ?, ?, ?)").run(
        id,
        list.id,
        name,
        position,
        now,
      );
      return id;
    };
    const [first, second] = [stage("Erstkontakt", 1), stage("Due Diligence", 3)];
    db.prepare("INSERT INTO list_stage_assignment (list_id, subject_id, stage_id, entered_at) VALUES (?, ?, ?, ?)").run(
      list.id,
      greta,
      first,
      now - 30 * DAY,
    );
    db.prepare(
      "UPDATE list_stage_assignment SET stage_id = ?, entered_at = ? WHERE list_id = ? AND subject_id = ?",
    ).run(second, now - 5 * DAY, list.id, greta);
  }

  // The same person once more from an import, holding her private address in its plain form.
  const duplicate = randomUUID();
  person.run(duplicate, u.annaHome, PERSON_SHOWCASE.duplicate, null, null, null, null, "csv", now - 20 * DAY, now);
  email.run(randomUUID(), duplicate, PERSON_SHOWCASE.duplicateEmail, 1);

  // A card of the user herself, found by her sign-up address.
  const self = randomUUID();
  person.run(self, u.annaHome, u.annaName, "Berlin", null, null, null, "google", now - 200 * DAY, now);
  email.run(randomUUID(), self, u.annaEmail, 1);
}
