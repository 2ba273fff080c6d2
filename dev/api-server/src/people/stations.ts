import { randomUUID } from "node:crypto";
import type { CompanyCreateResult, StationAddInput, StationFields, StationUpdateInput } from "@pylo/contract";
import { nameKey, type Db } from "../db/db";
import { inScope, personAccess, personalAccount, visibleRecords, type Who } from "../access";
import { refusal } from "../refusal";

/**
 * The company record a typed name stands for: one of that name (ignoring case and accents) that
 * everyone who sees the person sees too, i.e. visible in the person's home account.
 */
function companyNamed(db: Db, homeAccountId: string, name: string): string | null {
  const row = db
    .prepare(
      `SELECT c.id FROM company c
       WHERE c.deleted_at IS NULL AND ${inScope("c", "company")} AND pylo_name_key(c.name) = @key
       ORDER BY c.name = @name DESC, c.home_account_id = @accountId DESC, c.created_at, c.id LIMIT 1`,
    )
    .get({ accountId: homeAccountId, key: nameKey(name), name }) as { id: string } | undefined;
  return row?.id ?? null;
}

/** The columns a station change writes; an omitted field clears its column. */
function columns(fields: StationFields, companyId: string | null) {
  return {
    company_id: companyId,
    company_name: fields.company,
    title: fields.role || null,
    description: fields.description || null,
    started_on: fields.from ?? null,
    ended_on: fields.to ?? null,
    // Without an end the person still works there.
    is_current: fields.to ? 0 : 1,
  };
}

export function addStation(db: Db, who: Who, input: StationAddInput): Record<string, never> {
  const { person } = personAccess(db, who, input.personId, "change");
  const row = columns(input, companyNamed(db, person.home_account_id, input.company));
  db.prepare(
    `INSERT INTO employment (id, person_id, company_id, company_name, title, description, started_on, ended_on,
       is_current, manual)
     VALUES (@id, @person_id, @company_id, @company_name, @title, @description, @started_on, @ended_on, @is_current, 1)`,
  ).run({ ...row, id: randomUUID(), person_id: person.id });
  return {};
}

/** The station and its person's home, once the user may see that person. */
function visibleStation(db: Db, who: Who, factId: string) {
  const station = db
    .prepare(
      `SELECT em.person_id, em.company_id, c.name AS company FROM employment em
       LEFT JOIN company c ON c.id = em.company_id AND c.deleted_at IS NULL WHERE em.id = ?`,
    )
    .get(factId) as { person_id: string; company_id: string | null; company: string | null } | undefined;
  if (!station) throw refusal("station_missing");
  const { person } = personAccess(db, who, station.person_id, "change");
  return { ...station, home: person.home_account_id };
}

export function updateStation(db: Db, who: Who, input: StationUpdateInput): Record<string, never> {
  const station = visibleStation(db, who, input.factId);
  // Saving other fields sends the company's name as shown: the link stays. A new name relinks.
  const keepsCompany = station.company !== null && nameKey(station.company) === nameKey(input.company);
  const companyId = keepsCompany ? station.company_id : companyNamed(db, station.home, input.company);
  db.prepare(
    `UPDATE employment SET company_id = @company_id, company_name = @company_name, title = @title,
       description = @description, started_on = @started_on, ended_on = @ended_on, is_current = @is_current
     WHERE id = @id`,
  ).run({ ...columns(input, companyId), id: input.factId });
  return {};
}

export function removeStation(db: Db, who: Who, factId: string): Record<string, never> {
  visibleStation(db, who, factId);
  db.prepare("DELETE FROM employment WHERE id = ?").run(factId);
  return {};
}

/**
 * A company of the user's own account, created by name and domain. A domain that already
 * belongs to a company the user can see is that company: it is reused, not doubled.
 */
export function createCompany(db: Db, who: Who, input: { name: string; domain: string }): CompanyCreateResult {
  const mine = personalAccount(who);
  const domain = input.domain || null;
  return db.transaction(() => {
    if (domain) {
      const candidates = db
        .prepare(
          `SELECT id, home_account_id FROM company WHERE lower(domain) = ? AND deleted_at IS NULL ORDER BY created_at, id`,
        )
        .all(domain) as { id: string; home_account_id: string }[];
      const visible = visibleRecords(
        db,
        who,
        "company",
        candidates.map((c) => c.id),
      );
      const found = visible.find((c) => c.home_account_id === mine) ?? visible[0];
      if (found) return { id: found.id, name: found.name, existing: true };
    }
    const id = randomUUID();
    const now = Date.now();
    db.prepare(
      `INSERT INTO company (id, home_account_id, name, website, domain, origin, created_at)
       VALUES (?, ?, ?, ?, ?, 'manual', ?)`,
    ).run(id, mine, input.name, domain && `https://${domain}`, domain, now);
    if (domain) {
      // The profile is filled from the web site in the background.
      db.prepare(
        `INSERT INTO enrichment_request (id, subject_type, subject_id, requested_by, domain, requested_at)
         VALUES (?, 'company', ?, ?, ?, ?)`,
      ).run(randomUUID(), id, who.userId, domain, now);
    }
    return { id, name: input.name, existing: false };
  })();
}
