import { randomUUID } from "node:crypto";
import type { Db } from "../db/db";
import { SHOWCASE } from "./seed-companies";

// A person of the first demo user with a whole employment history: a current station, two
// stations at one company, a company without a record and a start stored as a full date.

export const STATION_SHOWCASE = {
  person: "Katrin Vollmer",
  unlinkedCompany: "Stadtwerke Kiel",
} as const;

export function seedStationShowcase(db: Db, userId: string, accountId: string, now: number): void {
  const companyId = (name: string) =>
    (db.prepare("SELECT id FROM company WHERE home_account_id = ? AND name = ?").get(accountId, name) as { id: string })
      .id;
  const personId = randomUUID();
  db.prepare(
    `INSERT INTO person (id, home_account_id, display_name, location, origin, created_at, updated_at)
     VALUES (?, ?, ?, 'Hamburg', 'manual', ?, ?)`,
  ).run(personId, accountId, STATION_SHOWCASE.person, now, now);
  db.prepare("INSERT INTO person_email (id, person_id, email, is_primary) VALUES (?, ?, ?, 1)").run(
    randomUUID(),
    personId,
    "katrin.vollmer@nordwind-cargo.example",
  );
  db.prepare("INSERT INTO relationship (person_id, user_id, score) VALUES (?, ?, 74)").run(personId, userId);
  const station = db.prepare(
    `INSERT INTO employment (id, person_id, company_id, company_name, title, description, started_on, ended_on,
       is_current, manual)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  );
  const nordwind = companyId(SHOWCASE.siblingBrand);
  const rows: [string | null, string | null, string, string | null, string | null, string | null, number, number][] = [
    [nordwind, null, "Head of Operations", "Flotte und Disposition in drei Städten.", "2022-04", null, 1, 1],
    [nordwind, null, "Operations Manager", null, "2019-09", "2022-03", 0, 1],
    [
      null,
      STATION_SHOWCASE.unlinkedCompany,
      "Projektleiterin",
      "Ladeinfrastruktur für den Nahverkehr.",
      "2015",
      "2019-08",
      0,
      1,
    ],
    // As a synced profile delivers it: a full date, not entered by hand.
    [companyId("Brightwave Analytics"), null, "Werkstudentin", null, "2012-10-01", "2014-12", 0, 0],
  ];
  for (const [company, name, title, description, from, to, current, manual] of rows) {
    station.run(randomUUID(), personId, company, name, title, description, from, to, current, manual);
  }
}
