import { randomUUID } from "node:crypto";
import type { EmailSuggestion, PersonContactChange } from "@pylo/contract";
import type { Db } from "../db/db";
import {
  atHomeIn,
  homeRecords,
  inAccounts,
  mergeRefusal,
  personAccess,
  userAccountsJson,
  visiblePeople,
  visibleRecords,
  type VisiblePerson,
  type Who,
} from "../access";
import { mailboxHolders, mailboxKey, phoneKey, type Holder } from "../identity";
import { likePattern } from "../db/like";
import { mergeDirect } from "../merges/merges";
import { refusal } from "../refusal";

// Changes of a person's master data on the profile: name, dates and notes, facts, e-mail
// addresses (with merging and taking an address from a company) and phone numbers.

const PROFILE_COLUMNS = {
  displayName: "display_name",
  birthday: "birthday",
  metNote: "met_note",
  introducedBy: "introduced_by",
} as const;

export function updateProfile(
  db: Db,
  who: Who,
  input: { id: string } & Partial<Record<keyof typeof PROFILE_COLUMNS, string | null>>,
) {
  personAccess(db, who, input.id, "change");
  const field = (Object.keys(PROFILE_COLUMNS) as (keyof typeof PROFILE_COLUMNS)[]).find((k) => input[k] !== undefined)!;
  const value = input[field] || null;
  db.prepare(`UPDATE person SET ${PROFILE_COLUMNS[field]} = ?, updated_at = ? WHERE id = ?`).run(
    value,
    Date.now(),
    input.id,
  );
  return {};
}

const FACT_COLUMNS = { role: "role", location: "location" } as const;

export function setFact(db: Db, who: Who, personId: string, factType: keyof typeof FACT_COLUMNS, value: string | null) {
  personAccess(db, who, personId, "change");
  db.prepare(`UPDATE person SET ${FACT_COLUMNS[factType]} = ?, updated_at = ? WHERE id = ?`).run(
    value || null,
    Date.now(),
    personId,
  );
  return {};
}

// ---------------------------------------------------------------- e-mail addresses

const keysOf = (db: Db, personId: string) =>
  new Set(
    (db.prepare("SELECT email FROM person_email WHERE person_id = ?").all(personId) as { email: string }[]).map((e) =>
      mailboxKey(e.email),
    ),
  );

function insertEmail(db: Db, personId: string, email: string) {
  const hasPrimary = db.prepare("SELECT 1 FROM person_email WHERE person_id = ? AND is_primary = 1").get(personId);
  db.prepare("INSERT INTO person_email (id, person_id, email, is_primary) VALUES (?, ?, ?, ?)").run(
    randomUUID(),
    personId,
    email,
    hasPrimary ? 0 : 1,
  );
}

/** The first card holding the mailbox that the user may merge into `keep`. */
function mergeableHolder(db: Db, who: Who, keep: VisiblePerson, email: string): Holder | undefined {
  const holders = mailboxHolders(db, { who }, [email], keep.id);
  const people = new Map(
    visiblePeople(
      db,
      who,
      holders.map((h) => h.id),
    ).map((p) => [p.id, p]),
  );
  return holders.find((h) => people.has(h.id) && mergeRefusal(db, who, keep, people.get(h.id)!) === undefined);
}

/** The user's company of the address's domain, unless the person already has a station there. */
function companyOfDomain(db: Db, who: Who, personId: string, email: string): { name: string } | undefined {
  const domain = email.slice(email.lastIndexOf("@") + 1).toLowerCase();
  const row = db
    .prepare(
      `SELECT c.id, c.name FROM company c
       WHERE c.domain = @domain AND c.deleted_at IS NULL AND ${atHomeIn("c")}
         AND NOT EXISTS (SELECT 1 FROM employment e WHERE e.person_id = @person
           AND (e.company_id = c.id OR lower(e.company_name) = lower(c.name)))
       ORDER BY c.created_at LIMIT 1`,
    )
    .get({ domain, accounts: userAccountsJson(who), person: personId }) as { name: string } | undefined;
  return row ? { name: row.name } : undefined;
}

/**
 * Adds an address as typed. When another visible card holds the same mailbox, the user has
 * agreed to merge it into this one (the profile asks first); the merge follows the rules of
 * merging duplicates.
 */
export function addEmail(db: Db, who: Who, personId: string, email: string): PersonContactChange {
  const { person } = personAccess(db, who, personId, "change");
  const key = mailboxKey(email);
  if (keysOf(db, personId).has(key)) throw refusal("address_taken");
  // A card the user may not merge (a colleague's) keeps its address; this one gets it as well.
  const holder = mergeableHolder(db, who, person, email);
  const change: PersonContactChange = {};
  db.transaction(() => {
    if (holder) {
      mergeDirect(db, who, personId, holder.id);
      change.mergedFrom = holder.displayName;
    }
    // The merge brought the mailbox over in the other card's spelling: the one typed now wins.
    const moved = db
      .prepare("UPDATE person_email SET email = ? WHERE person_id = ? AND pylo_email_key(email) = ?")
      .run(email, personId, key).changes;
    if (moved === 0) insertEmail(db, personId, email);
  })();
  const suggestion = companyOfDomain(db, who, personId, email);
  if (suggestion) change.companySuggestion = suggestion;
  return change;
}

/** Moves an address from one of the user's companies to the person and links them as employee. */
export function claimCompanyEmail(db: Db, who: Who, personId: string, email: string): PersonContactChange {
  personAccess(db, who, personId, "change");
  const key = mailboxKey(email);
  const candidates = db
    .prepare(
      `SELECT ce.id, ce.company_id FROM company_email ce
       WHERE pylo_email_key(ce.email) = @key`,
    )
    .all({ key }) as { id: string; company_id: string }[];
  const companies = homeRecords(
    who,
    visibleRecords(
      db,
      who,
      "company",
      candidates.map((c) => c.company_id),
    ),
  );
  const owned = candidates.find((c) => companies.some((co) => co.id === c.company_id));
  if (!owned) throw refusal("address_not_of_own_company");
  const companyRecord = companies.find((c) => c.id === owned.company_id)!;
  db.transaction(() => {
    db.prepare("DELETE FROM company_email WHERE id = ?").run(owned.id);
    if (!keysOf(db, personId).has(key)) insertEmail(db, personId, email);
    const employed = db
      .prepare("SELECT 1 FROM employment WHERE person_id = ? AND company_id = ?")
      .get(personId, companyRecord.id);
    if (!employed) {
      db.prepare(
        `INSERT INTO employment (id, person_id, company_id, company_name, is_current, manual)
         VALUES (?, ?, ?, ?, 1, 1)`,
      ).run(randomUUID(), personId, companyRecord.id, companyRecord.name);
    }
    db.prepare("UPDATE person SET updated_at = ? WHERE id = ?").run(Date.now(), personId);
  })();
  return { companyName: companyRecord.name };
}

function emailRow(db: Db, who: Who, id: string) {
  const row = db.prepare("SELECT id, person_id, is_primary FROM person_email WHERE id = ?").get(id) as
    { id: string; person_id: string; is_primary: number } | undefined;
  if (!row) throw refusal("address_missing");
  personAccess(db, who, row.person_id, "change");
  return row;
}

/** Removes an address; when it was the primary one, the oldest remaining address takes over. */
export function removeEmail(db: Db, who: Who, id: string): PersonContactChange {
  const row = emailRow(db, who, id);
  db.transaction(() => {
    db.prepare("DELETE FROM person_email WHERE id = ?").run(id);
    if (row.is_primary === 1) {
      db.prepare(
        `UPDATE person_email SET is_primary = 1 WHERE id = (
           SELECT id FROM person_email WHERE person_id = ? ORDER BY rowid LIMIT 1)`,
      ).run(row.person_id);
    }
  })();
  return {};
}

export function setPrimaryEmail(db: Db, who: Who, id: string): PersonContactChange {
  const row = emailRow(db, who, id);
  db.transaction(() => {
    db.prepare("UPDATE person_email SET is_primary = 0 WHERE person_id = ? AND is_primary = 1").run(row.person_id);
    db.prepare("UPDATE person_email SET is_primary = 1 WHERE id = ?").run(id);
  })();
  return {};
}

/**
 * Addresses of visible people and of the user's companies that contain the text. Each is
 * answered in its compared form, so that a caller holding a normalised address finds the
 * mailbox by plain equality; a person's entry says whether adding the address would merge them
 * into the excluded (asked-for) person.
 */
export function suggestEmails(
  db: Db,
  who: Who,
  input: { q: string; excludePersonId?: string; limit: number },
): EmailSuggestion[] {
  const params = {
    like: likePattern(input.q.toLowerCase()),
    key: mailboxKey(input.q),
    except: input.excludePersonId ?? "",
    accounts: userAccountsJson(who),
    limit: input.limit,
  };
  const rows = db
    .prepare(
      `SELECT email, kind, owner_id, owner, exact FROM (
         SELECT e.email, 'person' AS kind, p.id AS owner_id, p.display_name AS owner,
           pylo_email_key(e.email) = @key AS exact
         FROM person_email e JOIN person p ON p.id = e.person_id
         WHERE (lower(e.email) LIKE @like ESCAPE '\\' OR pylo_email_key(e.email) = @key)
           AND p.id <> @except AND p.deleted_at IS NULL AND ${inAccounts("p", "person")}
         UNION ALL
         SELECT ce.email, 'company', c.id, c.name, pylo_email_key(ce.email) = @key
         FROM company_email ce JOIN company c ON c.id = ce.company_id
         WHERE (lower(ce.email) LIKE @like ESCAPE '\\' OR pylo_email_key(ce.email) = @key)
           AND c.deleted_at IS NULL AND ${atHomeIn("c")})
       ORDER BY exact DESC, kind DESC, email LIMIT @limit`,
    )
    .all(params) as { email: string; kind: "person" | "company"; owner_id: string; owner: string }[];
  const target = input.excludePersonId ? visiblePeople(db, who, [input.excludePersonId])[0] : undefined;
  const holders = new Map(
    visiblePeople(
      db,
      who,
      rows.filter((r) => r.kind === "person").map((r) => r.owner_id),
    ).map((p) => [p.id, p]),
  );
  const seen = new Set<string>();
  return rows.flatMap((r) => {
    const email = mailboxKey(r.email);
    if (seen.has(`${r.owner_id}:${email}`)) return [];
    seen.add(`${r.owner_id}:${email}`);
    const holder = holders.get(r.owner_id);
    const merges = r.kind === "person" && !!target && !!holder && mergeRefusal(db, who, target, holder) === undefined;
    return [{ email, kind: r.kind, ownerId: r.owner_id, ownerLabel: r.owner, merges }];
  });
}

// ---------------------------------------------------------------- phone numbers

export function addPhone(db: Db, who: Who, personId: string, phone: string): PersonContactChange {
  personAccess(db, who, personId, "change");
  const known = (
    db.prepare("SELECT phone FROM person_phone WHERE person_id = ?").all(personId) as { phone: string }[]
  ).some((p) => phoneKey(p.phone) === phoneKey(phone));
  if (known) throw refusal("phone_taken");
  db.prepare("INSERT INTO person_phone (id, person_id, phone, type) VALUES (?, ?, ?, NULL)").run(
    randomUUID(),
    personId,
    phone,
  );
  return {};
}

export function removePhone(db: Db, who: Who, id: string): PersonContactChange {
  const row = db.prepare("SELECT person_id FROM person_phone WHERE id = ?").get(id) as
    { person_id: string } | undefined;
  if (!row) throw refusal("phone_missing");
  personAccess(db, who, row.person_id, "change");
  db.prepare("DELETE FROM person_phone WHERE id = ?").run(id);
  return {};
}
