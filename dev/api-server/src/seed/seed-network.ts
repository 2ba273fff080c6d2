import { randomUUID } from "node:crypto";
import type { Db } from "../db/db";
import { seededRandom } from "./seed-random";

// Grows the demo network to a wanted number of companies (env PYLO_SEED_COMPANIES) and people (env
// PYLO_SEED_PEOPLE), for measuring the screens with a large account. The extra records belong to the
// first demo user, look like the others (people: station, tags, score, interactions; companies: city,
// domain, founding year) and come from a fixed seed.

const FIRST = ["Mara", "Ole", "Greta", "Till", "Frieda", "Janne", "Ida", "Malte", "Wiebke", "Hauke", "Enno", "Thea"];
const LAST = ["Albers", "Brandt", "Claßen", "Dietrich", "Engel", "Friedrich", "Götz", "Hansen", "Iversen", "Jürgens"];
const ROLES = ["Geschäftsführerin", "CTO", "Head of Sales", "Produktmanagerin", "Investment Manager", "Gründer"];
const CITIES = ["Berlin", "Hamburg", "München", "Köln", "Leipzig", "Bremen", "Kiel", "Potsdam"];

const MAX_GROWN = 200_000;

/** The number asked for in `name` (PYLO_SEED_PEOPLE, PYLO_SEED_COMPANIES), if any. */
export function wantedCount(name: string, env: NodeJS.ProcessEnv = process.env): number | undefined {
  const raw = env[name];
  if (raw === undefined || raw === "") return undefined;
  const n = Number(raw);
  if (!Number.isInteger(n) || n < 0 || n > MAX_GROWN) {
    throw new Error(`${name} must be a whole number up to ${MAX_GROWN}, got "${raw}"`);
  }
  return n;
}

function personalAccount(db: Db, userEmail: string) {
  const owner = db
    .prepare(
      `SELECT u.id AS user_id, a.id AS account_id FROM auth_user u
       JOIN account_member m ON m.user_id = u.id JOIN account a ON a.id = m.account_id AND a.kind = 'personal'
       WHERE u.email = ?`,
    )
    .get(userEmail) as { user_id: string; account_id: string } | undefined;
  if (!owner) throw new Error(`no demo user ${userEmail} to grow the network of`);
  return owner;
}

const BRANDS = ["Kranich", "Leuchtturm", "Nordwind", "Hafenblick", "Elbe", "Möwe", "Watt", "Düne", "Reet", "Priel"];
const KINDS = ["Labs", "Systems", "Logistik", "Energie", "Software", "Ventures", "Analytics", "Bau"];

// Both run inside the seed's transaction: a transaction of their own would be a savepoint there,
// under which SQLite keeps a copy of every page each statement writes.

/** Adds companies to the demo user's own account until the database holds `total`. */
export function growCompanies(db: Db, userEmail: string, total: number): number {
  const current = (db.prepare("SELECT count(*) AS n FROM company").get() as { n: number }).n;
  if (current >= total) return 0;
  const owner = personalAccount(db, userEmail);
  const { rnd, pick } = seededRandom(7000);
  const now = Date.now();
  const insert = db.prepare(
    `INSERT INTO company (id, home_account_id, name, website, domain, hq_city, hq_country, founded_year, origin, created_at)
     VALUES (?, ?, ?, ?, ?, ?, 'DE', ?, 'csv', ?)`,
  );
  const extra = total - current;
  for (let i = 0; i < extra; i++) {
    const name = `${pick(BRANDS)} ${pick(KINDS)} ${i + 1}`;
    const domain = `${name
      .toLowerCase()
      .replace(/ö/g, "oe")
      .replace(/ü/g, "ue")
      .replace(/[^a-z0-9]+/g, "-")}.example`;
    const created = now - Math.floor(rnd() * 900) * 86_400_000;
    insert.run(
      randomUUID(),
      owner.account_id,
      name,
      `https://${domain}`,
      domain,
      pick(CITIES),
      1990 + Math.floor(rnd() * 34),
      created,
    );
  }
  return extra;
}

/** Adds people to the first demo user's own account until the database holds `total`. */
export function growNetwork(db: Db, userEmail: string, total: number): number {
  const current = (db.prepare("SELECT count(*) AS n FROM person").get() as { n: number }).n;
  if (current >= total) return 0;
  const owner = personalAccount(db, userEmail);
  const companies = db.prepare("SELECT id, domain FROM company WHERE deleted_at IS NULL").all() as {
    id: string;
    domain: string | null;
  }[];
  const tags = (db.prepare("SELECT id FROM tag WHERE account_id = ?").all(owner.account_id) as { id: string }[]).map(
    (t) => t.id,
  );
  const { rnd, pick } = seededRandom(5000);
  const now = Date.now();
  const day = 86_400_000;
  const insertPerson = db.prepare(
    `INSERT INTO person (id, home_account_id, display_name, location, origin, created_at, updated_at)
     VALUES (?, ?, ?, ?, 'csv', ?, ?)`,
  );
  const insertEmail = db.prepare("INSERT INTO person_email (id, person_id, email, is_primary) VALUES (?, ?, ?, 1)");
  const insertJob = db.prepare(
    "INSERT INTO employment (id, person_id, company_id, title, started_on, is_current) VALUES (?, ?, ?, ?, ?, 1)",
  );
  const tagPerson = db.prepare("INSERT OR IGNORE INTO person_tag (person_id, tag_id) VALUES (?, ?)");
  const insertScore = db.prepare("INSERT INTO relationship (person_id, user_id, score) VALUES (?, ?, ?)");
  const insertInteraction = db.prepare(
    "INSERT INTO interaction (id, person_id, user_id, kind, direction, occurred_at) VALUES (?, ?, ?, ?, ?, ?)",
  );
  const extra = total - current;
  for (let i = 0; i < extra; i++) {
    const id = randomUUID();
    const first = pick(FIRST);
    const last = pick(LAST);
    const company = companies.length ? pick(companies) : undefined;
    const created = now - Math.floor(rnd() * 900) * day;
    insertPerson.run(id, owner.account_id, `${first} ${last}`, pick(CITIES), created, created);
    const local = `${first}.${last}`
      .toLowerCase()
      .replace(/ß/g, "ss")
      .replace(/[^a-z.]/g, "");
    insertEmail.run(randomUUID(), id, `${local}.${i}@${company?.domain ?? "mail.example"}`);
    if (company) insertJob.run(randomUUID(), id, company.id, pick(ROLES), `${2010 + Math.floor(rnd() * 14)}-01`);
    if (tags.length && rnd() < 0.5) tagPerson.run(id, pick(tags));
    const score = Math.floor(rnd() * 100);
    insertScore.run(id, owner.user_id, score);
    const meetings = Math.floor((score / 100) * 6 * rnd());
    for (let k = 0; k < meetings; k++) {
      insertInteraction.run(
        randomUUID(),
        id,
        owner.user_id,
        pick(["email", "meeting", "call"]),
        "outbound",
        now - Math.floor(rnd() * 600) * day,
      );
    }
  }
  return extra;
}
