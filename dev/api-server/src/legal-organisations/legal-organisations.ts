import { randomUUID } from "node:crypto";
import type { LegalOrganisationListEntry, LegalOrganisationProfile } from "@pylo/contract";
import type { Db } from "../db/db";
import {
  accountIds,
  homeRecords,
  inAccounts,
  inScope,
  ownRecords,
  ownRecordSql,
  personalAccount,
  recordCan,
  visibleRecord,
  visibleRecords,
  type ReadScope,
  type Who,
} from "../access";
import { likePattern } from "../db/like";
import { refusal } from "../refusal";

const MISSING = "legal_missing";

export interface LegalFilter {
  search?: string;
  recordStatus: "all" | "provisional" | "verified";
}

// Brands count where the user may see them.
const VISIBLE_BRAND = `b.deleted_at IS NULL AND b.is_brand = 1 AND ${inAccounts("b", "company")}`;

function legalFilter(scope: ReadScope, who: Who, f: LegalFilter, params: Record<string, unknown>): string {
  params.accountId = scope.accountId;
  params.accounts = accountIds(who);
  const where = ["x.deleted_at IS NULL", inScope("x", "legal_organisation")];
  if (f.search?.trim()) {
    params.search = likePattern(f.search);
    where.push(`(x.name LIKE @search ESCAPE '\\' OR x.legal_name LIKE @search ESCAPE '\\'
      OR EXISTS (SELECT 1 FROM company b WHERE b.legal_org_id = x.id AND ${VISIBLE_BRAND} AND b.name LIKE @search ESCAPE '\\'))`);
  }
  if (f.recordStatus !== "all") {
    params.recordStatus = f.recordStatus;
    where.push("x.record_status = @recordStatus");
  }
  return where.join(" AND ");
}

export function countLegalOrganisations(db: Db, who: Who, scope: ReadScope, f: LegalFilter): number {
  const params: Record<string, unknown> = {};
  const where = legalFilter(scope, who, f, params);
  return (db.prepare(`SELECT count(*) AS n FROM legal_organisation x WHERE ${where}`).get(params) as { n: number }).n;
}

export function listLegalOrganisations(
  db: Db,
  who: Who,
  scope: ReadScope,
  input: LegalFilter & { limit: number; offset: number },
): LegalOrganisationListEntry[] {
  const params: Record<string, unknown> = {};
  const where = legalFilter(scope, who, input, params);
  return (
    db
      .prepare(
        `SELECT x.id, x.name, x.legal_form, x.seat_city, x.seat_country, x.register_number, x.record_status,
           (SELECT count(*) FROM company b WHERE b.legal_org_id = x.id AND ${VISIBLE_BRAND}) AS brand_count,
           (SELECT count(*) FROM funding_round f WHERE f.legal_org_id = x.id) AS funding_count
         FROM legal_organisation x WHERE ${where}
         ORDER BY pylo_name_key(x.name), x.id LIMIT @limit OFFSET @offset`,
      )
      .all({ ...params, limit: input.limit, offset: input.offset }) as {
      id: string;
      name: string;
      legal_form: string | null;
      seat_city: string | null;
      seat_country: string | null;
      register_number: string | null;
      record_status: "provisional" | "verified";
      brand_count: number;
      funding_count: number;
    }[]
  ).map((r) => ({
    id: r.id,
    name: r.name,
    legalForm: r.legal_form,
    seatCity: r.seat_city,
    seatCountry: r.seat_country,
    brandCount: r.brand_count,
    fundingCount: r.funding_count,
    registerNumber: r.register_number,
    recordStatus: r.record_status,
  }));
}

const isoOrNull = (ms: number | null) => (ms === null ? null : new Date(ms).toISOString());
const textOrNull = (value: string | number | null) => (value === null ? null : String(value));

export function getLegalOrganisation(db: Db, who: Who, id: string): LegalOrganisationProfile {
  const record = visibleRecord(db, who, "legal_organisation", id, MISSING);
  const r = db
    .prepare(
      `SELECT id, name, legal_name, legal_form, status, record_status, register_court, register_number, seat_street,
         seat_city, seat_country, jurisdiction_country, jurisdiction_subdivision, incorporation_date, dissolution_date,
         share_capital_amount, share_capital_currency, impressum_url, enrich_domain, notes, source, verified_at,
         last_crawled_at
       FROM legal_organisation WHERE id = ?`,
    )
    .get(id) as Record<string, string | number | null> & { verified_at: number | null; last_crawled_at: number | null };
  const text = (key: string) => textOrNull(r[key] ?? null);
  const brands = visibleRecords(
    db,
    who,
    "company",
    (
      db.prepare("SELECT id FROM company WHERE legal_org_id = ? AND is_brand = 1 AND deleted_at IS NULL").all(id) as {
        id: string;
      }[]
    ).map((b) => b.id),
  );
  const brandRows = db
    .prepare(
      "SELECT id, name, logo_url, website FROM company WHERE id IN (SELECT value FROM json_each(?)) ORDER BY name",
    )
    .all(JSON.stringify(brands.map((b) => b.id))) as {
    id: string;
    name: string;
    logo_url: string | null;
    website: string | null;
  }[];
  return {
    id,
    name: String(r.name),
    legalName: text("legal_name"),
    legalForm: text("legal_form"),
    status: text("status"),
    recordStatus: r.record_status === "verified" ? "verified" : "provisional",
    registerCourt: text("register_court"),
    registerNumber: text("register_number"),
    seatStreet: text("seat_street"),
    seatCity: text("seat_city"),
    seatCountry: text("seat_country"),
    jurisdictionCountry: text("jurisdiction_country"),
    jurisdictionSubdivision: text("jurisdiction_subdivision"),
    incorporationDate: text("incorporation_date"),
    dissolutionDate: text("dissolution_date"),
    shareCapitalAmount: text("share_capital_amount"),
    shareCapitalCurrency: text("share_capital_currency"),
    identifiers: (
      db
        .prepare(
          "SELECT scheme, value_raw, value_canonical, source FROM legal_identifier WHERE legal_org_id = ? ORDER BY scheme, value_canonical",
        )
        .all(id) as { scheme: string; value_raw: string | null; value_canonical: string; source: string | null }[]
    ).map((i) => ({ scheme: i.scheme, valueRaw: i.value_raw, valueCanonical: i.value_canonical, source: i.source })),
    fundingRounds: (
      db
        .prepare(
          "SELECT id, stage, announced_at, amount, currency FROM funding_round WHERE legal_org_id = ? ORDER BY announced_at DESC NULLS LAST",
        )
        .all(id) as {
        id: string;
        stage: string;
        announced_at: string | null;
        amount: string | null;
        currency: string | null;
      }[]
    ).map((f) => ({ id: f.id, stage: f.stage, announcedAt: f.announced_at, amount: f.amount, currency: f.currency })),
    brands: brandRows.map((b) => ({ companyLocalId: b.id, name: b.name, logoUrl: b.logo_url, website: b.website })),
    impressumUrl: text("impressum_url"),
    enrichDomain: text("enrich_domain"),
    notes: text("notes"),
    source: text("source"),
    verifiedAt: isoOrNull(r.verified_at),
    lastCrawledAt: isoOrNull(r.last_crawled_at),
    can: recordCan(who, record),
  };
}

/**
 * The organisations the current one may be merged with whose name, legal name or brand contains
 * the text: merging takes two of the user's own, so nothing is suggested for another's.
 */
export function suggestLegalOrganisations(
  db: Db,
  who: Who,
  input: { q: string; excludeLegalOrganisationId?: string; limit: number },
) {
  const current = input.excludeLegalOrganisationId;
  if (current && ownRecords(who, visibleRecords(db, who, "legal_organisation", [current])).length === 0) return [];
  return db
    .prepare(
      `SELECT x.id, x.name, x.record_status AS recordStatus FROM legal_organisation x
       WHERE x.deleted_at IS NULL AND x.id IS NOT @exclude AND ${ownRecordSql("x")}
         AND (x.name LIKE @search ESCAPE '\\' OR x.legal_name LIKE @search ESCAPE '\\'
           OR EXISTS (SELECT 1 FROM company b WHERE b.legal_org_id = x.id AND ${VISIBLE_BRAND}
                        AND b.name LIKE @search ESCAPE '\\'))
       ORDER BY pylo_name_key(x.name), x.id LIMIT @limit`,
    )
    .all({
      personalAccount: personalAccount(who),
      accounts: accountIds(who),
      exclude: input.excludeLegalOrganisationId ?? null,
      search: likePattern(input.q),
      limit: input.limit,
    }) as { id: string; name: string; recordStatus: "provisional" | "verified" }[];
}

/** Records an enrichment request; a domain given for an organisation without one becomes its entry point. */
export function enrichLegalOrganisation(
  db: Db,
  who: Who,
  input: { legalOrganisationId: string; domain?: string; tipUrls?: string[]; tipNote?: string },
) {
  const record = visibleRecord(db, who, "legal_organisation", input.legalOrganisationId, MISSING);
  if (homeRecords(who, [record]).length === 0) {
    throw refusal("legal_enrich_own_only");
  }
  db.transaction(() => {
    if (input.domain) {
      db.prepare("UPDATE legal_organisation SET enrich_domain = coalesce(enrich_domain, ?) WHERE id = ?").run(
        input.domain,
        record.id,
      );
    }
    db.prepare(
      `INSERT INTO enrichment_request (id, subject_type, subject_id, requested_by, domain, tip_urls_json, tip_note, requested_at)
       VALUES (?, 'legal_organisation', ?, ?, ?, ?, ?, ?)`,
    ).run(
      randomUUID(),
      record.id,
      who.userId,
      input.domain ?? null,
      JSON.stringify(input.tipUrls ?? []),
      input.tipNote ?? null,
      Date.now(),
    );
  })();
  return {};
}

// Register fields the survivor takes from the other organisation where it has none.
const FILLED = [
  "legal_name",
  "legal_form",
  "register_court",
  "register_number",
  "seat_street",
  "seat_city",
  "seat_country",
  "jurisdiction_country",
  "jurisdiction_subdivision",
  "incorporation_date",
  "dissolution_date",
  "share_capital_amount",
  "share_capital_currency",
  "impressum_url",
  "enrich_domain",
  "notes",
  "source",
  "verified_at",
  "last_crawled_at",
];

/**
 * Merges two of the user's own legal organisations. A provisional one always goes into a verified
 * one, whichever the user chose to keep; brands, identifiers and funding move to the survivor.
 */
export function mergeLegalOrganisations(db: Db, who: Who, keepId: string, dropId: string) {
  const found = visibleRecords(db, who, "legal_organisation", [keepId, dropId]);
  if (found.length !== 2) throw refusal("legals_missing");
  if (ownRecords(who, found).length !== 2) {
    throw refusal("legal_merge_own_only");
  }
  const status = (id: string) =>
    (db.prepare("SELECT record_status FROM legal_organisation WHERE id = ?").get(id) as { record_status: string })
      .record_status;
  const swap = status(keepId) === "provisional" && status(dropId) === "verified";
  const survivor = swap ? dropId : keepId;
  const gone = swap ? keepId : dropId;
  db.transaction(() => {
    const run = (sql: string) => db.prepare(sql).run({ survivor, gone, now: Date.now() });
    run(
      `UPDATE legal_organisation SET ${FILLED.map(
        (c) => `${c} = coalesce(${c}, (SELECT ${c} FROM legal_organisation WHERE id = @gone))`,
      ).join(", ")} WHERE id = @survivor`,
    );
    run("UPDATE company SET legal_org_id = @survivor WHERE legal_org_id = @gone");
    run(`INSERT OR IGNORE INTO legal_identifier (id, legal_org_id, scheme, value_raw, value_canonical, source)
         SELECT lower(hex(randomblob(16))), @survivor, scheme, value_raw, value_canonical, source FROM legal_identifier WHERE legal_org_id = @gone`);
    run("DELETE FROM legal_identifier WHERE legal_org_id = @gone");
    run("UPDATE funding_round SET legal_org_id = @survivor WHERE legal_org_id = @gone");
    run("UPDATE legal_organisation SET deleted_at = @now WHERE id = @gone");
  })();
  return { keptLegalOrganisationId: survivor };
}
