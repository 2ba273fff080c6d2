import { randomUUID } from "node:crypto";
import type {
  CompaniesListInput,
  CompanyDuplicatePair,
  CompanyListEntry,
  CompanyPerson,
  CompanyProfile,
} from "@pylo/contract";
import type { Db } from "../db/db";
import {
  accountIds,
  homeRecords,
  inAccounts,
  inScope,
  ofAccounts,
  ownOrRefused,
  ownRecords,
  personalAccount,
  type ReadScope,
  recordCan,
  shareInto,
  teamOf,
  visibleRecord,
  visibleRecords,
  type Who,
} from "../access";
import { linkInTeam } from "../people/links";
import { likePattern } from "../db/like";
import { refusal } from "../refusal";

const MISSING = "company_missing";

/**
 * Companies of the scope's account (home or shared in). In a team's view linked ones show through
 * their group's row, as long as the company heading the group is still there for the team.
 */
function companyFilter(scope: ReadScope, search: string | undefined, params: Record<string, unknown>): string {
  params.accountId = scope.accountId;
  const where = ["c.deleted_at IS NULL", inScope("c", "company")];
  if (scope.kind === "team") {
    where.push(`NOT EXISTS (SELECT 1 FROM company_link cl JOIN company head ON head.id = cl.primary_company_id
      WHERE cl.account_id = @accountId AND cl.company_id = c.id AND cl.primary_company_id <> c.id
        AND head.deleted_at IS NULL AND ${inScope("head", "company")})`);
  }
  if (search?.trim()) {
    params.search = likePattern(search);
    where.push("(c.name LIKE @search ESCAPE '\\' OR c.domain LIKE @search ESCAPE '\\')");
  }
  return where.join(" AND ");
}

/** The companies a row stands for: in a team's view every company linked to it there. */
function groupOf(scope: ReadScope, alias: string): string {
  return scope.kind === "team"
    ? `(SELECT cl.company_id FROM company_link cl WHERE cl.account_id = @accountId AND cl.primary_company_id = ${alias}.id
        UNION SELECT ${alias}.id)`
    : `(${alias}.id)`;
}

export function countCompanies(db: Db, scope: ReadScope, search: string | undefined): number {
  const params: Record<string, unknown> = {};
  const where = companyFilter(scope, search, params);
  return (db.prepare(`SELECT count(*) AS n FROM company c WHERE ${where}`).get(params) as { n: number }).n;
}

function orderSql(scope: ReadScope, sort: CompaniesListInput["sort"]): string {
  const staff = `SELECT em.person_id FROM employment em WHERE em.is_current = 1 AND em.company_id IN ${groupOf(scope, "c")}`;
  const users = "(SELECT value FROM json_each(@users))";
  switch (sort) {
    case "name":
      return "pylo_name_key(c.name), c.id";
    case "interactions":
      return `(SELECT count(*) FROM interaction i WHERE i.person_id IN (${staff}) AND i.user_id IN ${users})
        DESC, pylo_name_key(c.name), c.id`;
    case "interaction":
      return `(SELECT max(i.occurred_at) FROM interaction i WHERE i.person_id IN (${staff}) AND i.user_id IN ${users})
        DESC NULLS LAST, pylo_name_key(c.name), c.id`;
  }
}

interface CompanyRow {
  id: string;
  name: string;
  description: string | null;
  website: string | null;
  logo_url: string | null;
  hq_city: string | null;
  home_account_id: string;
}

export function listCompanies(db: Db, who: Who, scope: ReadScope, input: CompaniesListInput): CompanyListEntry[] {
  const params: Record<string, unknown> = { users: JSON.stringify(scope.userIds) };
  const where = companyFilter(scope, input.search, params);
  const page = db
    .prepare(
      `SELECT c.id, c.name, c.description, c.website, c.logo_url, c.hq_city, c.home_account_id FROM company c
       WHERE ${where} ORDER BY ${orderSql(scope, input.sort)} LIMIT @limit OFFSET @offset`,
    )
    .all({ ...params, limit: input.limit, offset: input.offset }) as CompanyRow[];
  if (page.length === 0) return [];

  // Per row the companies it stands for (more than one only where the team linked them).
  const groups = new Map<string, string[]>(page.map((r) => [r.id, [r.id]]));
  if (scope.kind === "team") {
    for (const l of db
      .prepare(
        `SELECT primary_company_id AS primary_id, company_id FROM company_link
         WHERE account_id = ? AND primary_company_id IN (SELECT value FROM json_each(?)) AND company_id <> primary_company_id`,
      )
      .all(scope.accountId, JSON.stringify(page.map((r) => r.id))) as { primary_id: string; company_id: string }[]) {
      groups.get(l.primary_id)!.push(l.company_id);
    }
  }
  const counts = staffCounts(
    db,
    who,
    page.map((r) => r.id),
  );
  const homes = new Map(
    (
      db
        .prepare("SELECT id, home_account_id FROM company WHERE id IN (SELECT value FROM json_each(?))")
        .all(JSON.stringify([...groups.values()].flat())) as { id: string; home_account_id: string }[]
    ).map((r) => [r.id, r.home_account_id]),
  );
  const mine = personalAccount(who);

  return page.map((row) => {
    const members = groups.get(row.id)!;
    const entry: CompanyListEntry = {
      id: row.id,
      name: row.name,
      description: row.description,
      website: row.website,
      logoUrl: row.logo_url,
      hqCity: row.hq_city,
      personCount: counts.get(row.id) ?? 0,
      can: recordCan(who, row),
    };
    if (scope.kind === "team") entry.origin = members.some((m) => homes.get(m) === mine) ? "both" : "team";
    return entry;
  });
}

/**
 * The one count of a company's people, wherever it is shown (list row, side panel, profile,
 * duplicates): the people the user can see whose current station is at the company.
 */
function staffCounts(db: Db, who: Who, companyIds: readonly string[]): Map<string, number> {
  const rows = db
    .prepare(
      `SELECT em.company_id, count(DISTINCT em.person_id) AS n FROM employment em JOIN person p ON p.id = em.person_id
       WHERE em.is_current = 1 AND em.company_id IN (SELECT value FROM json_each(@ids)) AND p.deleted_at IS NULL
         AND ${inAccounts("p", "person")}
       GROUP BY em.company_id`,
    )
    .all({ ids: JSON.stringify([...new Set(companyIds)]), accounts: accountIds(who) }) as {
    company_id: string;
    n: number;
  }[];
  return new Map(rows.map((r) => [r.company_id, r.n]));
}

/** People the user can see whose current station is at the company, best known first. */
export function companyPeople(db: Db, who: Who, companyId: string): CompanyPerson[] {
  visibleRecord(db, who, "company", companyId, MISSING);
  return (
    db
      .prepare(
        `SELECT p.id, p.display_name, max(em.title) AS role,
           (SELECT r.score FROM relationship r WHERE r.person_id = p.id AND r.user_id = @userId) AS score
         FROM employment em JOIN person p ON p.id = em.person_id
         WHERE em.company_id = @companyId AND em.is_current = 1 AND p.deleted_at IS NULL
           AND ${inAccounts("p", "person")}
         GROUP BY p.id
         ORDER BY score DESC NULLS LAST, pylo_name_key(p.display_name), p.id`,
      )
      .all({ companyId, userId: who.userId, accounts: accountIds(who) }) as {
      id: string;
      display_name: string;
      role: string | null;
      score: number | null;
    }[]
  ).map((r) => ({ personId: r.id, displayName: r.display_name, role: r.role, score: r.score }));
}

export function getCompany(db: Db, who: Who, id: string): CompanyProfile {
  const record = visibleRecord(db, who, "company", id, MISSING);
  const row = db
    .prepare(
      `SELECT id, name, description, website, domain, logo_url, is_brand, legal_org_id, founded_year, hq_city, hq_country
       FROM company WHERE id = ?`,
    )
    .get(id) as {
    id: string;
    name: string;
    description: string | null;
    website: string | null;
    domain: string | null;
    logo_url: string | null;
    is_brand: number;
    legal_org_id: string | null;
    founded_year: number | null;
    hq_city: string | null;
    hq_country: string | null;
  };
  // The legal organisation and its other brands show only as far as the user may see them.
  const legal = row.legal_org_id ? visibleRecords(db, who, "legal_organisation", [row.legal_org_id])[0] : undefined;
  const siblings = legal
    ? visibleRecords(
        db,
        who,
        "company",
        (
          db
            .prepare(
              "SELECT id FROM company WHERE legal_org_id = ? AND is_brand = 1 AND id <> ? AND deleted_at IS NULL ORDER BY name",
            )
            .all(legal.id, id) as { id: string }[]
        ).map((r) => r.id),
      ).sort((a, b) => a.name.localeCompare(b.name, "de"))
    : [];
  const emails = db.prepare("SELECT id, email FROM company_email WHERE company_id = ? ORDER BY email").all(id) as {
    id: string;
    email: string;
  }[];
  const tags = db
    .prepare(
      `SELECT t.id, t.name, t.color FROM company_tag ct JOIN tag t ON t.id = ct.tag_id
       WHERE ct.company_id = ? AND ${ofAccounts("t.account_id", "?")} ORDER BY t.name`,
    )
    .all(id, accountIds(who)) as { id: string; name: string; color: string | null }[];
  return {
    id: row.id,
    name: row.name,
    description: row.description,
    website: row.website,
    domain: row.domain,
    logoUrl: row.logo_url,
    isBrandOfLegalOrg: row.is_brand === 1,
    legalOrganisation: legal ? { id: legal.id, name: legal.name } : null,
    siblingBrands: siblings.map((s) => ({ companyLocalId: s.id, name: s.name })),
    foundedYear: row.founded_year,
    hqCity: row.hq_city,
    hqCountry: row.hq_country,
    personCount: staffCounts(db, who, [id]).get(id) ?? 0,
    emails,
    tags,
    can: recordCan(who, record),
  };
}

/**
 * Records an enrichment request; there is no crawler here. A domain that already belongs to
 * another company of the same account resolves to that company instead.
 */
export function enrichCompany(
  db: Db,
  who: Who,
  input: { companyLocalId: string; domain?: string; tipUrls?: string[] },
) {
  const record = visibleRecord(db, who, "company", input.companyLocalId, MISSING);
  if (homeRecords(who, [record]).length === 0) {
    throw refusal("company_enrich_own_only");
  }
  const current = db.prepare("SELECT domain FROM company WHERE id = ?").get(record.id) as { domain: string | null };
  const now = Date.now();
  return db.transaction(() => {
    if (input.domain && !current.domain) {
      const existing = db
        .prepare("SELECT id FROM company WHERE home_account_id = ? AND domain = ? AND deleted_at IS NULL AND id <> ?")
        .get(record.home_account_id, input.domain, record.id) as { id: string } | undefined;
      if (existing) return { queued: false, companyLocalId: existing.id };
      db.prepare("UPDATE company SET domain = ?, website = coalesce(website, ?) WHERE id = ?").run(
        input.domain,
        `https://${input.domain}`,
        record.id,
      );
    }
    db.prepare(
      `INSERT INTO enrichment_request (id, subject_type, subject_id, requested_by, domain, tip_urls_json, requested_at)
       VALUES (?, 'company', ?, ?, ?, ?, ?)`,
    ).run(
      randomUUID(),
      record.id,
      who.userId,
      input.domain ?? current.domain,
      JSON.stringify(input.tipUrls ?? []),
      now,
    );
    return { queued: true, companyLocalId: record.id };
  })();
}

/** Records that the user asked to derive their companies from their contacts again. */
export function extractCompanies(db: Db, who: Who) {
  db.prepare("INSERT INTO extraction_request (id, user_id, account_id, requested_at) VALUES (?, ?, ?, ?)").run(
    randomUUID(),
    who.userId,
    personalAccount(who),
    Date.now(),
  );
  return {};
}

export function linkCompanies(db: Db, who: Who, companyLocalIds: string[], teamAccountId: string) {
  return linkInTeam(db, who, "company", companyLocalIds, teamAccountId);
}

/** Only the user's own companies are shared; the others are answered as refused, with the reason. */
export function shareCompanies(db: Db, who: Who, companyLocalIds: string[], targetAccountId: string) {
  teamOf(who, targetAccountId);
  const { own, refused } = ownOrRefused(db, who, "company", companyLocalIds);
  shareInto(
    db,
    "company",
    own.map((c) => c.id),
    targetAccountId,
    who.userId,
  );
  return { shared: own.length, refused };
}

/** Deletes the user's own companies; those of others stay untouched and are answered as refused. */
export function removeCompanies(db: Db, who: Who, companyLocalIds: string[]) {
  const { own, refused } = ownOrRefused(db, who, "company", companyLocalIds);
  const remove = db.prepare("UPDATE company SET deleted_at = ? WHERE id = ? AND deleted_at IS NULL");
  const now = Date.now();
  let removed = 0;
  db.transaction(() => {
    for (const c of own) removed += remove.run(now, c.id).changes;
  })();
  return { removed, refused };
}

/**
 * Merges one of the user's own companies into another of their own: people, addresses, tags and
 * list places move over, empty fields are filled from the dropped company, which is deleted.
 * Shares of the dropped company are not carried over, so nobody new sees the kept one.
 */
export function mergeCompanies(db: Db, who: Who, keepId: string, dropId: string) {
  const found = visibleRecords(db, who, "company", [keepId, dropId]);
  if (found.length !== 2) throw refusal("companies_missing");
  if (ownRecords(who, found).length !== 2) {
    throw refusal("company_merge_own_only");
  }
  const now = Date.now();
  db.transaction(() => {
    const run = (sql: string) => db.prepare(sql).run({ keep: keepId, drop: dropId, now });
    run("UPDATE company SET deleted_at = @now WHERE id = @drop");
    run(`UPDATE company SET
           description = coalesce(description, (SELECT description FROM company WHERE id = @drop)),
           website = coalesce(website, (SELECT website FROM company WHERE id = @drop)),
           domain = coalesce(domain, (SELECT domain FROM company WHERE id = @drop)),
           logo_url = coalesce(logo_url, (SELECT logo_url FROM company WHERE id = @drop)),
           hq_city = coalesce(hq_city, (SELECT hq_city FROM company WHERE id = @drop)),
           hq_country = coalesce(hq_country, (SELECT hq_country FROM company WHERE id = @drop)),
           founded_year = coalesce(founded_year, (SELECT founded_year FROM company WHERE id = @drop)),
           is_brand = CASE WHEN legal_org_id IS NULL THEN (SELECT is_brand FROM company WHERE id = @drop) ELSE is_brand END,
           legal_org_id = coalesce(legal_org_id, (SELECT legal_org_id FROM company WHERE id = @drop))
         WHERE id = @keep`);
    run("UPDATE employment SET company_id = @keep WHERE company_id = @drop");
    run("UPDATE company_email SET company_id = @keep WHERE company_id = @drop");
    run(
      "INSERT OR IGNORE INTO company_tag (company_id, tag_id) SELECT @keep, tag_id FROM company_tag WHERE company_id = @drop",
    );
    run("DELETE FROM company_tag WHERE company_id = @drop");
    run(`INSERT OR IGNORE INTO list_member (list_id, subject_id, added_at)
         SELECT list_id, @keep, added_at FROM list_member WHERE subject_id = @drop`);
    run("DELETE FROM list_member WHERE subject_id = @drop");
    run("DELETE FROM company_link WHERE company_id = @drop OR primary_company_id = @drop");
  })();
  return { keptCompanyLocalId: keepId };
}

// Legal forms left out when names are compared: "Nordwind GmbH" and "Nordwind AG" are one name.
const LEGAL_FORMS =
  /\b(gmbh\s*&\s*co\.?\s*kg(aa)?|gmbh|mbh|ag|se|kgaa|kg|ohg|gbr|ug(\s*\(haftungsbeschränkt\))?|e\.?\s?v\.?|e\.?\s?k\.?|ltd\.?|limited|inc\.?|llc|plc|s\.?a\.?|sarl|b\.?v\.?|n\.?v\.?)(?=\s|$|[.,])/giu;

/** A company name as the duplicate rule compares it: no legal form, case, accents or punctuation. */
export function comparableName(name: string): string {
  return name
    .toLowerCase()
    .replace(LEGAL_FORMS, " ")
    .normalize("NFD")
    .replace(/\p{Diacritic}/gu, "")
    .replace(/ß/g, "ss")
    .replace(/[^\p{L}\p{N}]+/gu, " ")
    .trim();
}

/** The host of a web address without "www.", or null. */
function webHost(address: string | null): string | null {
  if (!address) return null;
  try {
    return new URL(address).hostname.toLowerCase().replace(/^www\./, "") || null;
  } catch {
    return null;
  }
}

// At most this many companies of one name or domain are paired, so one common name cannot flood the list.
const GROUP_LIMIT = 8;

/** Pairs of the user's own companies with the same domain or the same name once the legal form is stripped. */
export function companyDuplicates(db: Db, who: Who): CompanyDuplicatePair[] {
  const rows = db
    .prepare(
      `SELECT id, name, domain, logo_url, website, hq_city FROM company
       WHERE home_account_id = ? AND deleted_at IS NULL ORDER BY created_at, id`,
    )
    .all(personalAccount(who)) as {
    id: string;
    name: string;
    domain: string | null;
    logo_url: string | null;
    website: string | null;
    hq_city: string | null;
  }[];
  const reasons = new Map<string, { a: (typeof rows)[number]; b: (typeof rows)[number]; reasons: Set<string> }>();
  const pairUp = (key: (r: (typeof rows)[number]) => string | null, reason: string) => {
    const groups = new Map<string, typeof rows>();
    for (const r of rows) {
      const k = key(r);
      if (k) groups.set(k, [...(groups.get(k) ?? []), r]);
    }
    for (const group of groups.values()) {
      const members = group.slice(0, GROUP_LIMIT);
      for (let i = 0; i < members.length; i++) {
        for (let j = i + 1; j < members.length; j++) {
          const id = `${members[i]!.id}:${members[j]!.id}`;
          const pair = reasons.get(id) ?? { a: members[i]!, b: members[j]!, reasons: new Set<string>() };
          pair.reasons.add(reason);
          reasons.set(id, pair);
        }
      }
    }
  };
  pairUp((r) => webHost(r.domain ? `https://${r.domain}` : r.website), "domain");
  pairUp((r) => comparableName(r.name) || null, "name");
  const counts = staffCounts(
    db,
    who,
    [...reasons.values()].flatMap((p) => [p.a.id, p.b.id]),
  );
  const side = (r: (typeof rows)[number]) => ({
    id: r.id,
    name: r.name,
    logoUrl: r.logo_url,
    website: r.website,
    hqCity: r.hq_city,
    personCount: counts.get(r.id) ?? 0,
  });
  return [...reasons.entries()]
    .map(([id, p]) => ({
      id,
      a: side(p.a),
      b: side(p.b),
      score: p.reasons.size === 2 ? 1 : p.reasons.has("domain") ? 0.97 : 0.9,
      reasons: ["domain", "name"].filter((r) => p.reasons.has(r)),
    }))
    .sort((x, y) => y.score - x.score || x.a.name.localeCompare(y.a.name, "de"));
}
