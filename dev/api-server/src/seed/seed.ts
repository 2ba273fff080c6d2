import { randomBytes, randomUUID } from "node:crypto";
import type { Statement } from "better-sqlite3";
import { ensurePersonalAccount } from "../access/accounts";
import type { Auth } from "../http/auth";
import { refreshPlannerStatistics, type Db } from "../db/db";
import { seededRandom } from "./seed-random";
import { growCompanies, growNetwork, wantedCount } from "./seed-network";
import { seedTrash, seedWhatsApp } from "./seed-contact-store";
import { seedStationShowcase } from "./seed-stations";
import { seedCompanyShowcase } from "./seed-companies";
import { materialize } from "../lists/list-members";
import { withRowsHeld } from "../people/network-rows";
import { seedPersonShowcase } from "./seed-person";
import { seedPersonActivity } from "./seed-person-activity";

// Demo data of a small German team: two colleagues, their own networks, a shared team account.
// Generated from a fixed seed, so every fresh database looks the same.

const FIRST = [
  "Anna",
  "Lena",
  "Sophie",
  "Marie",
  "Laura",
  "Julia",
  "Katharina",
  "Miriam",
  "Sarah",
  "Johanna",
  "Clara",
  "Franziska",
  "Lea",
  "Nina",
  "Theresa",
  "Hannah",
  "Eva",
  "Carolin",
  "Svenja",
  "Ines",
  "Jonas",
  "Lukas",
  "Felix",
  "Maximilian",
  "Paul",
  "Tobias",
  "Florian",
  "Moritz",
  "Jan",
  "Niklas",
  "Sebastian",
  "Philipp",
  "Simon",
  "David",
  "Matthias",
  "Stefan",
  "Thomas",
  "Markus",
  "Benedikt",
  "Kai",
];
const LAST = [
  "Müller",
  "Schmidt",
  "Schneider",
  "Fischer",
  "Weber",
  "Meyer",
  "Wagner",
  "Becker",
  "Schulz",
  "Hoffmann",
  "Koch",
  "Richter",
  "Klein",
  "Wolf",
  "Schröder",
  "Neumann",
  "Schwarz",
  "Zimmermann",
  "Braun",
  "Krüger",
  "Hofmann",
  "Hartmann",
  "Lange",
  "Schmitt",
  "Werner",
  "Krause",
  "Meier",
  "Lehmann",
  "Schmid",
  "Schulze",
  "Maier",
  "Köhler",
  "Herrmann",
  "König",
  "Walter",
  "Mayer",
  "Huber",
  "Kaiser",
  "Fuchs",
  "Peters",
];
const STEMS = [
  "Rheinwerk",
  "Elbtal",
  "Isarlicht",
  "Nordstern",
  "Alpenblick",
  "Spreewerk",
  "Mainfeld",
  "Ostsee",
  "Bodensee",
  "Weserhafen",
  "Schwarzwald",
  "Harzkraft",
  "Lindenhof",
  "Eichenlaub",
  "Moselstein",
  "Neckarbrück",
  "Donauweg",
  "Taunus",
  "Sauerland",
  "Hanseblick",
  "Ruhrwerk",
  "Wattenmeer",
  "Frankenhöhe",
  "Allgäu",
  "Ammersee",
  "Zugspitz",
  "Emsland",
  "Uckermark",
  "Vogelsberg",
  "Kaiserstuhl",
];
const TRADES = [
  ["Software", "software"],
  ["Logistik", "logistik"],
  ["Energie", "energie"],
  ["Robotics", "robotics"],
  ["Bau", "bau"],
  ["Analytics", "analytics"],
  ["Medizintechnik", "medtech"],
  ["Capital", "capital"],
  ["Mobility", "mobility"],
  ["Foods", "foods"],
  ["Consulting", "consulting"],
  ["Labs", "labs"],
] as const;
const CITIES = [
  "Berlin",
  "Hamburg",
  "München",
  "Köln",
  "Frankfurt am Main",
  "Stuttgart",
  "Düsseldorf",
  "Leipzig",
  "Dresden",
  "Hannover",
  "Nürnberg",
  "Bremen",
  "Freiburg im Breisgau",
  "Münster",
  "Karlsruhe",
  "Mannheim",
];
const COURTS: Record<string, string> = {
  Berlin: "Amtsgericht Charlottenburg",
  Hamburg: "Amtsgericht Hamburg",
  München: "Amtsgericht München",
  Köln: "Amtsgericht Köln",
  "Frankfurt am Main": "Amtsgericht Frankfurt am Main",
  Stuttgart: "Amtsgericht Stuttgart",
};
const ROLES = [
  "Geschäftsführerin",
  "Geschäftsführer",
  "CTO",
  "CFO",
  "Head of Sales",
  "Head of Marketing",
  "Einkaufsleiter",
  "Produktmanagerin",
  "Partnerin",
  "Investment Manager",
  "Gründer",
  "Software-Architekt",
  "Personalleiterin",
  "Vertriebsleiter",
  "Leiterin Forschung",
];
const TAGS: [string, string][] = [
  ["Investor", "purple"],
  ["Kunde", "green"],
  ["Partner", "blue"],
  ["Mentor", "teal"],
  ["Alumni", "neutral"],
  ["Presse", "orange"],
  ["Lead", "red"],
];

export interface DemoUser {
  name: string;
  email: string;
}

export const DEMO_USERS: DemoUser[] = [
  { name: "Anna Becker", email: "anna.becker@nordlicht.example" },
  { name: "Jonas Weber", email: "jonas.weber@nordlicht.example" },
];
export const DEMO_TEAM_NAME = "Nordlicht Partner";

export function isEmpty(db: Db): boolean {
  return (db.prepare("SELECT count(*) AS n FROM auth_user").get() as { n: number }).n === 0;
}

export interface SeedResult {
  password: string;
  people: number;
  companies: number;
}

/** The demo users with a credential sign-in, as the auth server keeps them; answers their ids. */
function insertDemoUsers(db: Db, passwordHash: string, now: number): string[] {
  const at = new Date(now).toISOString();
  const user = db.prepare(
    "INSERT INTO auth_user (id, name, email, emailVerified, image, createdAt, updatedAt) VALUES (?, ?, ?, 0, NULL, ?, ?)",
  );
  const credential = db.prepare(
    `INSERT INTO auth_account (id, accountId, providerId, userId, password, createdAt, updatedAt)
     VALUES (?, ?, 'credential', ?, ?, ?, ?)`,
  );
  return DEMO_USERS.map((u) => {
    const id = randomUUID();
    user.run(id, u.name, u.email, at, at);
    credential.run(randomUUID(), id, id, passwordHash, at, at);
    ensurePersonalAccount(db, id, u.name);
    return id;
  });
}

const DAY = 86_400_000;

/** What every step of the seed works with: the connection, the fixed random sequence, the users and their accounts. */
interface Demo {
  db: Db;
  rnd: () => number;
  pick: <T>(items: readonly T[]) => T;
  chance: (p: number) => boolean;
  now: number;
  userIds: [anna: string, jonas: string];
  /** The personal accounts of Anna and Jonas. */
  homes: readonly [string, string];
  teamId: string;
  share: Statement;
}

interface DemoCompany {
  id: string;
  name: string;
  domain: string;
  city: string;
  home: string;
}

interface DemoPerson {
  id: string;
  name: string;
  email: string;
  home: string;
}

/** The two demo users, their personal accounts and the team both are in. */
function seedTeam(db: Db, passwordHash: string, random: ReturnType<typeof seededRandom>, now: number): Demo {
  const userIds = insertDemoUsers(db, passwordHash, now) as [string, string];
  const [annaId, jonasId] = userIds;
  const personal = (userId: string) =>
    (
      db
        .prepare(
          "SELECT a.id FROM account a JOIN account_member m ON m.account_id = a.id WHERE m.user_id = ? AND a.kind = 'personal'",
        )
        .get(userId) as { id: string }
    ).id;
  const homes = [personal(annaId), personal(jonasId)] as const;

  const teamId = randomUUID();
  db.prepare("INSERT INTO account (id, name, kind, created_by, created_at) VALUES (?, ?, 'team', ?, ?)").run(
    teamId,
    DEMO_TEAM_NAME,
    annaId,
    now - 400 * DAY,
  );
  const addMember = db.prepare("INSERT INTO account_member (account_id, user_id, role, joined_at) VALUES (?, ?, ?, ?)");
  addMember.run(teamId, annaId, "owner", now - 400 * DAY);
  addMember.run(teamId, jonasId, "member", now - 380 * DAY);

  const share = db.prepare(
    "INSERT OR IGNORE INTO record_share (subject_type, subject_id, account_id, shared_by, shared_at) VALUES (?, ?, ?, ?, ?)",
  );
  const chance = (p: number) => random.rnd() < p;
  return { db, ...random, chance, now, userIds, homes, teamId, share };
}

/** Companies, some with a legal entity behind them, some shared with the team. */
function seedCompanies({ db, rnd, pick, chance, now, userIds, homes, teamId, share }: Demo): DemoCompany[] {
  const insertLegal = db.prepare(
    `INSERT INTO legal_organisation (id, home_account_id, name, legal_name, legal_form, record_status, register_court,
       register_number, seat_street, seat_city, seat_country, jurisdiction_country, incorporation_date,
       share_capital_amount, share_capital_currency, source, created_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'DE', 'DE', ?, ?, 'EUR', ?, ?)`,
  );
  const insertCompany = db.prepare(
    `INSERT INTO company (id, home_account_id, name, description, website, domain, hq_city, hq_country, founded_year,
       legal_org_id, origin, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'DE', ?, ?, ?, ?)`,
  );
  const companies: DemoCompany[] = [];
  const usedNames = new Set<string>();
  for (let i = 0; i < 140; i++) {
    let name: string;
    let trade: (typeof TRADES)[number];
    do {
      trade = pick(TRADES);
      name = `${pick(STEMS)} ${trade[0]}`;
    } while (usedNames.has(name));
    usedNames.add(name);
    const slug = name
      .split(" ")[0]!
      .toLowerCase()
      .replace(/ä/g, "ae")
      .replace(/ö/g, "oe")
      .replace(/ü/g, "ue")
      .replace(/ß/g, "ss");
    const domain = `${slug}-${trade[1]}.example`;
    const city = pick(CITIES);
    const home = i % 7 === 0 ? teamId : homes[i % 2]!;
    let legalId: string | null = null;
    if (chance(0.35)) {
      legalId = randomUUID();
      const form = chance(0.7) ? "GmbH" : chance(0.5) ? "AG" : "UG (haftungsbeschränkt)";
      const founded = 1990 + Math.floor(rnd() * 34);
      insertLegal.run(
        legalId,
        home,
        name,
        `${name} ${form}`,
        form,
        chance(0.6) ? "verified" : "provisional",
        COURTS[city] ?? `Amtsgericht ${city}`,
        `HRB ${10000 + Math.floor(rnd() * 190000)}`,
        `${pick(["Hauptstraße", "Bahnhofstraße", "Am Markt", "Industriestraße", "Hafenweg"])} ${1 + Math.floor(rnd() * 120)}`,
        city,
        `${founded}-0${1 + Math.floor(rnd() * 9)}-1${Math.floor(rnd() * 9)}`,
        form === "AG" ? 50000 + Math.floor(rnd() * 20) * 50000 : 25000,
        "handelsregister",
        now - 300 * DAY,
      );
    }
    const id = randomUUID();
    insertCompany.run(
      id,
      home,
      name,
      `${trade[0]} aus ${city}`,
      `https://www.${domain}`,
      domain,
      city,
      1990 + Math.floor(rnd() * 34),
      legalId,
      chance(0.6) ? "google" : "manual",
      now - Math.floor(rnd() * 500) * DAY,
    );
    if (home !== teamId && chance(0.35))
      share.run("company", id, teamId, home === homes[0] ? userIds[0] : userIds[1], now - 30 * DAY);
    companies.push({ id, name, domain, city, home });
  }
  return companies;
}

/** The same tags in each account; answers their ids per account. */
function seedTags({ db, homes, teamId }: Demo): Map<string, string[]> {
  const insertTag = db.prepare("INSERT INTO tag (id, account_id, name, color) VALUES (?, ?, ?, ?)");
  const tagIds = new Map<string, string[]>();
  for (const account of [...homes, teamId]) {
    tagIds.set(
      account,
      TAGS.map(([name, color]) => {
        const id = randomUUID();
        insertTag.run(id, account, name, color);
        return id;
      }),
    );
  }
  return tagIds;
}

const ascii = (s: string) =>
  s.toLowerCase().replace(/ä/g, "ae").replace(/ö/g, "oe").replace(/ü/g, "ue").replace(/ß/g, "ss");

/** People with addresses, phones, stations, tags, scores and interactions. */
function seedPeople(demo: Demo, companies: DemoCompany[], tagIds: Map<string, string[]>): DemoPerson[] {
  const { db, rnd, pick, chance, now, userIds, homes, teamId, share } = demo;
  const insertPerson = personInsert(db);
  const insertEmail = emailInsert(db);
  const insertPhone = db.prepare("INSERT INTO person_phone (id, person_id, phone, type) VALUES (?, ?, ?, ?)");
  const insertJob = db.prepare(
    "INSERT INTO employment (id, person_id, company_id, title, started_on, ended_on, is_current) VALUES (?, ?, ?, ?, ?, ?, ?)",
  );
  const tagPerson = db.prepare("INSERT OR IGNORE INTO person_tag (person_id, tag_id) VALUES (?, ?)");
  const insertScore = db.prepare("INSERT INTO relationship (person_id, user_id, score) VALUES (?, ?, ?)");
  const insertInteraction = db.prepare(
    "INSERT INTO interaction (id, person_id, user_id, kind, direction, subject, occurred_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
  );
  const people: DemoPerson[] = [];
  for (let i = 0; i < 320; i++) {
    const owner = i % 5 < 3 ? 0 : 1; // Anna knows a few more people than Jonas
    const home = homes[owner]!;
    const userId = userIds[owner]!;
    const first = pick(FIRST);
    const last = pick(LAST);
    const name = `${first} ${last}`;
    const company = pick(companies);
    const id = randomUUID();
    const created = now - Math.floor(rnd() * 700) * DAY;
    const birthday = chance(0.4)
      ? `19${60 + Math.floor(rnd() * 39)}-${String(1 + Math.floor(rnd() * 12)).padStart(2, "0")}-${String(1 + Math.floor(rnd() * 28)).padStart(2, "0")}`
      : null;
    insertPerson.run(
      id,
      home,
      name,
      company.city,
      birthday,
      pick(["google", "google", "manual", "whatsapp", "csv"]),
      created,
      created,
    );
    const email = `${ascii(first)}.${ascii(last)}${i % 13 === 0 ? i : ""}@${company.domain}`;
    insertEmail.run(randomUUID(), id, email, 1);
    if (chance(0.25))
      insertEmail.run(randomUUID(), id, `${ascii(first)}${ascii(last).slice(0, 1)}${i}@mail.example`, 0);
    if (chance(0.7)) {
      insertPhone.run(
        randomUUID(),
        id,
        `+49 ${150 + Math.floor(rnd() * 30)} ${1000000 + Math.floor(rnd() * 8999999)}`,
        "mobile",
      );
    }
    insertJob.run(randomUUID(), id, company.id, pick(ROLES), `${2012 + Math.floor(rnd() * 12)}-01`, null, 1);
    if (chance(0.4)) {
      insertJob.run(
        randomUUID(),
        id,
        pick(companies).id,
        pick(ROLES),
        `${2005 + Math.floor(rnd() * 6)}-03`,
        `${2011 + Math.floor(rnd() * 2)}-12`,
        0,
      );
    }
    const tags = tagIds.get(home)!;
    if (chance(0.6)) tagPerson.run(id, pick(tags));
    if (chance(0.2)) tagPerson.run(id, pick(tags));
    const score = Math.floor(rnd() ** 0.8 * 100);
    insertScore.run(id, userId, score);
    if (chance(0.2)) insertScore.run(id, userIds[1 - owner]!, Math.floor(rnd() * 70));
    const meetings = Math.floor((score / 100) * 14 * rnd());
    for (let m = 0; m < meetings; m++) {
      const kind = pick(["meeting", "email", "email", "whatsapp", "call"]);
      insertInteraction.run(
        randomUUID(),
        id,
        userId,
        kind,
        kind === "meeting" ? null : pick(["inbound", "outbound"]),
        kind === "meeting"
          ? pick(["Kennenlernen", "Quartalsgespräch", "Mittagessen", "Produktdemo", "Workshop"])
          : null,
        now - Math.floor(rnd() * 540) * DAY - Math.floor(rnd() * DAY),
      );
    }
    if (chance(0.4)) share.run("person", id, teamId, userId, now - Math.floor(rnd() * 200) * DAY);
    people.push({ id, name, email, home });
  }
  return people;
}

const personInsert = (db: Db) =>
  db.prepare(
    `INSERT INTO person (id, home_account_id, display_name, location, birthday, origin, created_at, updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
  );
const emailInsert = (db: Db) =>
  db.prepare("INSERT INTO person_email (id, person_id, email, is_primary) VALUES (?, ?, ?, ?)");

/** A few duplicates: the same person entered twice under a variant of the name. Answers how many. */
function seedDuplicates({ db, rnd, now }: Demo, people: DemoPerson[]): number {
  const insertPerson = personInsert(db);
  const insertEmail = emailInsert(db);
  const insertCandidate = db.prepare(
    "INSERT INTO merge_candidate (id, account_id, person_a_id, person_b_id, score, reason) VALUES (?, ?, ?, ?, ?, ?)",
  );
  for (let i = 0; i < 7; i++) {
    const original = people[i * 37]!;
    const dupId = randomUUID();
    const [first, ...rest] = original.name.split(" ");
    insertPerson.run(
      dupId,
      original.home,
      `${first!.slice(0, 1)}. ${rest.join(" ")}`,
      null,
      null,
      "csv",
      now - 20 * DAY,
      now - 20 * DAY,
    );
    insertEmail.run(randomUUID(), dupId, original.email, 1);
    insertCandidate.run(
      randomUUID(),
      original.home,
      original.id,
      dupId,
      0.82 + rnd() * 0.15,
      "Ähnlicher Name, gleiche E-Mail-Adresse",
    );
  }
  return 7;
}

/** Lists, some pinned and some shared with the team. */
function seedLists(
  { db, rnd, pick, now, userIds, homes, teamId, share }: Demo,
  people: DemoPerson[],
  companies: DemoCompany[],
) {
  const insertList = db.prepare(
    `INSERT INTO list (id, home_account_id, owner_user_id, name, description, subject_type, kind, rule_json,
       team_visible, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  );
  const addListMember = db.prepare(
    "INSERT OR IGNORE INTO list_member (list_id, subject_id, added_at) VALUES (?, ?, ?)",
  );
  const pin = db.prepare("INSERT INTO list_pin (list_id, user_id, position) VALUES (?, ?, ?)");
  const lists: [number, string, string | null, "person" | "company", "static" | "dynamic", boolean, number][] = [
    [0, "Investoren Seed-Runde", "Business Angels und VCs für die nächste Runde", "person", "static", true, 1],
    [0, "Kunden DACH", "Alle Kunden in Deutschland, Österreich und der Schweiz", "company", "dynamic", true, 2],
    [0, "Konferenz Berlin", "Kontakte von der Konferenz im Frühjahr", "person", "static", false, 0],
    [0, "Warme Intros", null, "person", "static", false, 0],
    [1, "Recruiting Pipeline", "Kandidatinnen und Kandidaten für Engineering", "person", "static", false, 1],
    [0, "Hamburg Netzwerk", "Alle in Hamburg", "person", "dynamic", true, 0],
    [1, "Logistik-Partner", null, "company", "static", true, 0],
  ];
  for (const [owner, name, description, subject, kind, teamVisible, pinPos] of lists) {
    const id = randomUUID();
    const rule =
      kind === "dynamic"
        ? JSON.stringify(
            subject === "company"
              ? { op: "and", children: [{ field: "hq_country", op: "in", value: ["DE", "AT", "CH"] }] }
              : { op: "and", children: [{ field: "location", op: "eq", value: "Hamburg" }] },
          )
        : null;
    const updated = now - Math.floor(rnd() * 60) * DAY;
    insertList.run(
      id,
      homes[owner],
      userIds[owner],
      name,
      description,
      subject,
      kind,
      rule,
      teamVisible ? 1 : 0,
      updated - 90 * DAY,
      updated,
    );
    if (kind === "static") {
      const pool: { id: string }[] = subject === "person" ? people.filter((p) => p.home === homes[owner]) : companies;
      const size = subject === "person" ? 6 + Math.floor(rnd() * 30) : 5 + Math.floor(rnd() * 15);
      for (let k = 0; k < size; k++) addListMember.run(id, pick(pool).id, updated);
    }
    if (pinPos > 0) pin.run(id, userIds[owner], pinPos);
    if (teamVisible) share.run("list", id, teamId, userIds[owner], updated);
  }
}

/** Connected accounts with sync progress, as the dock shows them. */
function seedConnections({ db, now, userIds, homes, teamId }: Demo): void {
  const [annaId, jonasId] = userIds;
  const insertConnection = db.prepare(
    `INSERT INTO connected_account (id, user_id, provider, email, purpose, team_visible, target_account_id,
       auto_share_contacts, scopes_json, status, external_account_id, connected_at, last_full_sync_at, last_seen_at)
     VALUES (?, ?, ?, ?, 'work', ?, ?, ?, ?, 'active', ?, ?, ?, ?)`,
  );
  const insertProgress = db.prepare(
    `INSERT INTO sync_progress (connected_account_id, resource, processed, total, blocked_reason, blocked_until, finished_at, updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
  );
  const annaGoogle = randomUUID();
  insertConnection.run(
    annaGoogle,
    annaId,
    "google",
    DEMO_USERS[0]!.email,
    1,
    teamId,
    1,
    '["contacts","calendar"]',
    null,
    now - 120 * DAY,
    now - DAY,
    now,
  );
  // Anna's Google contacts came through this account.
  db.prepare(
    `INSERT INTO connection_contact (connected_account_id, person_id)
     SELECT ?, id FROM person WHERE home_account_id = ? AND origin = 'google'`,
  ).run(annaGoogle, homes[0]);
  insertProgress.run(annaGoogle, "contacts", 1240, 1812, null, null, null, now);
  insertProgress.run(annaGoogle, "calendar", 860, 860, null, null, now - DAY, now - DAY);
  const jonasLinkedin = randomUUID();
  insertConnection.run(
    jonasLinkedin,
    jonasId,
    "linkedin",
    null,
    0,
    null,
    0,
    "[]",
    "jonas-weber-nordlicht",
    now - 40 * DAY,
    null,
    now - 3600_000,
  );
  insertProgress.run(jonasLinkedin, "linkedin", 312, null, "cooldown", now + 5 * 3600_000, null, now);
}

/** An attribute on every person of each home, with a value for some of them. */
function seedTicketSizes({ db, rnd, chance, now, userIds, homes }: Demo, people: DemoPerson[]): void {
  const insertField = db.prepare(
    `INSERT INTO custom_field (id, account_id, subject_type, scope, key, label, data_type, created_by, created_at)
     VALUES (?, ?, 'person', 'record', 'ticketgroesse', 'Ticketgröße', 'number', ?, ?)`,
  );
  const insertValue = db.prepare(
    `INSERT INTO custom_field_value (field_id, subject_id, list_id, value, updated_by, updated_at)
     VALUES (?, ?, '', ?, ?, ?)`,
  );
  homes.forEach((home, owner) => {
    const fieldId = randomUUID();
    insertField.run(fieldId, home, userIds[owner], now);
    for (const p of people.filter((p) => p.home === home && chance(0.5))) {
      insertValue.run(fieldId, p.id, 25_000 * (1 + Math.floor(rnd() * 40)), userIds[owner], now);
    }
  });
}

/** The seed round as a pipeline: stages with most investors somewhere along it. */
function seedPipeline({ db, rnd, pick, chance, now }: Demo): void {
  const seedRound = db.prepare("SELECT id FROM list WHERE name = 'Investoren Seed-Runde'").get() as { id: string };
  const insertStage = db.prepare(
    "INSERT INTO list_stage (id, list_id, name, position, created_at) VALUES (?, ?, ?, ?, ?)",
  );
  const stageIds = ["Erstkontakt", "Gespräch", "Due Diligence", "Zusage"].map((name, i) => {
    const id = randomUUID();
    insertStage.run(id, seedRound.id, name, i + 1, now);
    return id;
  });
  const assign = db.prepare(
    "INSERT INTO list_stage_assignment (list_id, subject_id, stage_id, entered_at) VALUES (?, ?, ?, ?)",
  );
  const investors = db.prepare("SELECT subject_id FROM list_member WHERE list_id = ?").all(seedRound.id) as {
    subject_id: string;
  }[];
  for (const { subject_id } of investors) {
    if (chance(0.8)) assign.run(seedRound.id, subject_id, pick(stageIds), now - Math.floor(rnd() * 30) * DAY);
  }
}

/** Smart Lists hold what their rule selects, once every record is in. */
function materializeSmartLists(db: Db, now: number): void {
  for (const { id } of db.prepare("SELECT id FROM list WHERE kind = 'dynamic'").all() as { id: string }[]) {
    materialize(db, id, now);
  }
}

/**
 * Fills an empty database in one transaction, so that a start killed halfway leaves it empty and
 * the next start seeds it again. `keepSignIn` runs inside that transaction with the password:
 * the demo sign-in is kept exactly when the data is. The demo password is given or generated; it
 * is never stored in clear. The steps draw from one random sequence in a fixed order, so every
 * fresh database looks the same.
 */
export async function seed(
  db: Db,
  auth: Auth,
  password = randomBytes(9).toString("base64url"),
  keepSignIn: (password: string) => void = () => {},
): Promise<SeedResult> {
  if (!isEmpty(db)) throw new Error("the database already holds users; seed only an empty database");
  const passwordHash = await (await auth.$context).password.hash(password);
  const now = Date.now();

  const counts = { people: 0, companies: 0 };
  withRowsHeld(db, () => {
    const demo = seedTeam(db, passwordHash, seededRandom(20240611), now);
    const [annaId, jonasId] = demo.userIds;
    const [annaHome] = demo.homes;
    const companies = seedCompanies(demo);
    const tagIds = seedTags(demo);
    const people = seedPeople(demo, companies, tagIds);
    const duplicates = seedDuplicates(demo, people);
    seedLists(demo, people, companies);
    seedConnections(demo);
    seedTrash(db, annaHome, annaId, now);
    seedWhatsApp(db, annaHome, annaId, now);
    seedCompanyShowcase(db, annaId, annaHome);
    seedStationShowcase(db, annaId, annaHome, now);
    seedPersonActivity(db, { accountId: annaHome, userId: annaId, colleagueId: jonasId, teamId: demo.teamId, now });
    seedTicketSizes(demo, people);
    seedPipeline(demo);
    seedPersonShowcase(db, {
      annaId,
      jonasId,
      annaHome,
      teamId: demo.teamId,
      annaEmail: DEMO_USERS[0]!.email,
      annaName: DEMO_USERS[0]!.name,
    });
    counts.companies = companies.length + 7;
    counts.people = people.length + duplicates + 1 + 3;

    const moreCompanies = wantedCount("PYLO_SEED_COMPANIES");
    if (moreCompanies !== undefined) counts.companies += growCompanies(db, DEMO_USERS[0]!.email, moreCompanies);
    const morePeople = wantedCount("PYLO_SEED_PEOPLE");
    if (morePeople !== undefined) counts.people += growNetwork(db, DEMO_USERS[0]!.email, morePeople);
    materializeSmartLists(db, now);
    keepSignIn(password);
  });
  refreshPlannerStatistics(db);
  return { password, ...counts };
}
