import { randomUUID } from "node:crypto";
import type { Db } from "../db/db";

// A few hand-made companies of the first demo user that show every part of the company and
// legal-entity profiles: a verified legal organisation with identifiers, funding and two brands,
// a provisional twin of another one, and companies the duplicate rule pairs up.

export const SHOWCASE = {
  legalName: "Nordwind Mobility GmbH",
  brand: "Nordwind Rides",
  siblingBrand: "Nordwind Cargo",
  duplicateByName: ["Brightwave Analytics GmbH", "Brightwave Analytics"],
  duplicateByDomain: ["Kontor Eins", "Kontor 1 Handelshaus"],
  provisionalTwin: "Brightwave",
} as const;

const DAY = 86_400_000;

export function seedCompanyShowcase(db: Db, userId: string, accountId: string): void {
  const now = Date.now();
  const legal = db.prepare(
    `INSERT INTO legal_organisation (id, home_account_id, name, legal_name, legal_form, status, record_status,
       register_court, register_number, seat_street, seat_city, seat_country, jurisdiction_country,
       jurisdiction_subdivision, incorporation_date, share_capital_amount, share_capital_currency, source,
       impressum_url, enrich_domain, notes, verified_at, last_crawled_at, created_at)
     VALUES (@id, @account, @name, @legalName, @form, @status, @recordStatus, @court, @register, @street, @city, 'DE',
       'DE', @subdivision, @incorporated, @capital, @currency, @source, @impressum, @domain, @notes, @verifiedAt,
       @crawledAt, @now)`,
  );
  const company = db.prepare(
    `INSERT INTO company (id, home_account_id, name, description, website, domain, hq_city, hq_country, founded_year,
       legal_org_id, is_brand, origin, created_at)
     VALUES (@id, @account, @name, @description, @website, @domain, @city, 'DE', @founded, @legal, @brand, 'manual', @created)`,
  );
  const person = db.prepare(
    `INSERT INTO person (id, home_account_id, display_name, location, origin, created_at, updated_at)
     VALUES (?, ?, ?, ?, 'manual', ?, ?)`,
  );
  const job = db.prepare(
    "INSERT INTO employment (id, person_id, company_id, title, started_on, is_current) VALUES (?, ?, ?, ?, ?, 1)",
  );
  const score = db.prepare("INSERT INTO relationship (person_id, user_id, score) VALUES (?, ?, ?)");
  const interaction = db.prepare(
    "INSERT INTO interaction (id, person_id, user_id, kind, subject, occurred_at) VALUES (?, ?, ?, 'meeting', ?, ?)",
  );
  const tagId = (name: string) =>
    (
      db.prepare("SELECT id FROM tag WHERE account_id = ? AND name = ?").get(accountId, name) as
        { id: string } | undefined
    )?.id;

  db.transaction(() => {
    const nordwind = randomUUID();
    legal.run({
      id: nordwind,
      account: accountId,
      name: "Nordwind Mobility",
      legalName: SHOWCASE.legalName,
      form: "GmbH",
      status: "active",
      recordStatus: "verified",
      court: "Amtsgericht Charlottenburg",
      register: "HRB 214365 B",
      street: "Torstraße 118",
      city: "Berlin",
      subdivision: "Berlin",
      incorporated: "2018-03-14",
      capital: 25000,
      currency: "EUR",
      source: "handelsregister",
      impressum: "https://nordwind-rides.example/impressum",
      domain: "nordwind-rides.example",
      notes:
        "Zwei Marken: Personenbeförderung und Lastenräder.\nGesellschafter laut Register: drei Gründer, ein Fonds.",
      verifiedAt: now - 40 * DAY,
      crawledAt: now - 3 * DAY,
      now,
    });
    const identifier = db.prepare(
      "INSERT INTO legal_identifier (id, legal_org_id, scheme, value_raw, value_canonical, source) VALUES (?, ?, ?, ?, ?, ?)",
    );
    identifier.run(randomUUID(), nordwind, "de_handelsregister", "HRB 214365 B", "HRB214365B", "handelsregister");
    identifier.run(randomUUID(), nordwind, "eu_vat", "DE 318 422 907", "DE318422907", "impressum");
    identifier.run(randomUUID(), nordwind, "lei_code", null, "529900NORDWIND00042", null);
    const round = db.prepare(
      "INSERT INTO funding_round (id, legal_org_id, stage, announced_at, amount, currency) VALUES (?, ?, ?, ?, ?, ?)",
    );
    round.run(randomUUID(), nordwind, "Seed", "2019-05-02", "1500000", "EUR");
    round.run(randomUUID(), nordwind, "Series A", "2021-09-20", "8000000", "EUR");
    round.run(randomUUID(), nordwind, "Bridge", "2023-02-01", null, null);

    const rides = randomUUID();
    const base = { account: accountId, founded: 2018, created: now - 200 * DAY };
    company.run({
      ...base,
      id: rides,
      name: SHOWCASE.brand,
      description: "Elektrische Sammeltaxis für Berlin und Potsdam.",
      website: "https://www.nordwind-rides.example",
      domain: "nordwind-rides.example",
      city: "Berlin",
      legal: nordwind,
      brand: 1,
    });
    company.run({
      ...base,
      id: randomUUID(),
      name: SHOWCASE.siblingBrand,
      description: "Lastenräder für die letzte Meile.",
      website: "https://nordwind-cargo.example",
      domain: "nordwind-cargo.example",
      city: "Berlin",
      legal: nordwind,
      brand: 1,
    });
    db.prepare("INSERT INTO company_email (id, company_id, email, created_at) VALUES (?, ?, ?, ?)").run(
      randomUUID(),
      rides,
      "hallo@nordwind-rides.example",
      now,
    );
    for (const name of ["Kunde", "Partner"]) {
      const id = tagId(name);
      if (id) db.prepare("INSERT INTO company_tag (company_id, tag_id) VALUES (?, ?)").run(rides, id);
    }
    const staff: [string, string, number | null][] = [
      ["Greta Lindqvist", "Geschäftsführerin", 88],
      ["Henrik Albers", "CTO", 67],
      ["Selin Kaya", "Head of Operations", 45],
      ["Tom Brückner", "Flottenmanager", null],
    ];
    for (const [name, title, value] of staff) {
      const id = randomUUID();
      person.run(id, accountId, name, "Berlin", now - 100 * DAY, now - 100 * DAY);
      job.run(randomUUID(), id, rides, title, "2019-01");
      if (value !== null) {
        score.run(id, userId, value);
        interaction.run(randomUUID(), id, userId, "Quartalsgespräch", now - Math.round((100 - value) / 4) * DAY);
      }
    }

    // Duplicates: the same name once the legal form is gone, and the same web address.
    const [byName1, byName2] = SHOWCASE.duplicateByName;
    const bright = randomUUID();
    company.run({
      ...base,
      id: bright,
      name: byName1,
      description: "Datenanalyse für den Mittelstand.",
      website: "https://brightwave.example",
      domain: "brightwave.example",
      city: "Hamburg",
      legal: null,
      brand: 0,
    });
    company.run({
      ...base,
      id: randomUUID(),
      name: byName2,
      description: null,
      website: null,
      domain: null,
      city: "Hamburg",
      legal: null,
      brand: 0,
    });
    const [byDomain1, byDomain2] = SHOWCASE.duplicateByDomain;
    company.run({
      ...base,
      id: randomUUID(),
      name: byDomain1,
      description: "Großhandel für Bürobedarf.",
      website: "https://kontor-eins.example",
      domain: "kontor-eins.example",
      city: "Bremen",
      legal: null,
      brand: 0,
    });
    company.run({
      ...base,
      id: randomUUID(),
      name: byDomain2,
      description: null,
      website: "http://www.kontor-eins.example/",
      domain: null,
      city: "Bremen",
      legal: null,
      brand: 0,
    });

    // A provisional placeholder beside a verified organisation, for the legal merge.
    const verified = randomUUID();
    legal.run({
      id: verified,
      account: accountId,
      name: "Brightwave Analytics",
      legalName: "Brightwave Analytics GmbH",
      form: "GmbH",
      status: "active",
      recordStatus: "verified",
      court: "Amtsgericht Hamburg",
      register: "HRB 177204",
      street: "Großer Burstah 31",
      city: "Hamburg",
      subdivision: "Hamburg",
      incorporated: "2016-11-02",
      capital: 50000,
      currency: "EUR",
      source: "handelsregister",
      impressum: null,
      domain: "brightwave.example",
      notes: null,
      verifiedAt: now - 90 * DAY,
      crawledAt: null,
      now,
    });
    db.prepare("UPDATE company SET legal_org_id = ?, is_brand = 1 WHERE id = ?").run(verified, bright);
    legal.run({
      id: randomUUID(),
      account: accountId,
      name: SHOWCASE.provisionalTwin,
      legalName: null,
      form: null,
      status: "unknown",
      recordStatus: "provisional",
      court: null,
      register: null,
      street: null,
      city: "Hamburg",
      subdivision: null,
      incorporated: null,
      capital: null,
      currency: null,
      source: "brand",
      impressum: null,
      domain: null,
      notes: null,
      verifiedAt: null,
      crawledAt: null,
      now,
    });
  })();
}
