import type { Db } from "../db/db";

// The one place the visibility of records is written as SQL: a record is seen in an account when
// it is at home there or shared into it. Every query that shows or changes records builds on these
// conditions; the kind is always a constant of the code, never a request's text.

export type RecordKind = "person" | "company" | "legal_organisation" | "list";

/** Records of `kind` visible in a scope's account (bound as @accountId): at home there or shared into it. */
export function inScope(alias: string, kind: RecordKind): string {
  return `(${alias}.home_account_id = @accountId OR ${alias}.id IN (
    SELECT subject_id FROM record_share WHERE subject_type = '${kind}' AND account_id = @accountId))`;
}

/**
 * Records of `kind` visible in any of the accounts bound as a JSON array (`accountsParam`, e.g.
 * "@accounts" or "?"): at home in one of them or shared into one.
 */
export function inAccounts(alias: string, kind: RecordKind, accountsParam = "@accounts"): string {
  return `(${alias}.home_account_id IN (SELECT value FROM json_each(${accountsParam}))
    OR ${alias}.id IN (SELECT subject_id FROM record_share WHERE subject_type = '${kind}'
                         AND account_id IN (SELECT value FROM json_each(${accountsParam}))))`;
}

/** The tables whose rows share records into accounts, for triggers that follow what an account sees. */
export const SHARING_TABLES = ["record_share"] as const;

/**
 * Records of `kind` visible in the one account given as an SQL expression (`accountSql`, e.g. a
 * bound parameter or a list's `home_account_id`): at home there or shared into it.
 */
export function inAccount(alias: string, kind: RecordKind, accountSql: string): string {
  return `(${alias}.home_account_id = ${accountSql} OR ${alias}.id IN (
    SELECT subject_id FROM record_share WHERE subject_type = '${kind}' AND account_id = ${accountSql}))`;
}

/**
 * Records at home in one of the accounts bound as a JSON array: the user's own and their teams'
 * records, without what is only shared into those accounts.
 */
export function atHomeIn(alias: string, accountsParam = "@accounts"): string {
  return `${alias}.home_account_id IN (SELECT value FROM json_each(${accountsParam}))`;
}

/**
 * A row's account column (e.g. "t.account_id") is one of the accounts bound as a JSON array: for
 * what belongs to an account rather than being shared, such as tags and kept counts.
 */
export function ofAccounts(column: string, accountsParam = "@accounts"): string {
  return `${column} IN (SELECT value FROM json_each(${accountsParam}))`;
}

/**
 * As `inAccount`, for an account that changes from row to row (a column of the outer query, such
 * as "l.home_account_id"): a lookup of the one share per record, where `inAccount` would read
 * every share of the kind again for each row.
 */
export function inAccountOfRow(alias: string, kind: RecordKind, account: string): string {
  return `(${alias}.home_account_id = ${account} OR EXISTS (SELECT 1 FROM record_share vs
    WHERE vs.subject_type = '${kind}' AND vs.subject_id = ${alias}.id AND vs.account_id = ${account}))`;
}

/** Ids of the records of `kind` shared into the account given as an SQL expression. */
export function sharedInto(kind: RecordKind, account: string): string {
  return `SELECT subject_id FROM record_share WHERE subject_type = '${kind}' AND account_id = ${account}`;
}

/** Ids of the records of `kind` shared into any of the accounts bound as a JSON array. */
export function sharedIntoAny(kind: RecordKind, accountsParam = "@accounts"): string {
  return `SELECT subject_id FROM record_share WHERE subject_type = '${kind}'
    AND account_id IN (SELECT value FROM json_each(${accountsParam}))`;
}

/** (account_id, person_id) of every account the person card `id` (an SQL expression) is visible in. */
export function personAudience(id: string): string {
  return `SELECT home_account_id AS account_id, id AS person_id FROM person WHERE id = ${id}
    UNION SELECT account_id, subject_id FROM record_share WHERE subject_type = 'person' AND subject_id = ${id}`;
}

/** (account_id, person_id) of every person card visible in the account `account` (an SQL expression). */
export function peopleOfAccount(account: string): string {
  return `SELECT home_account_id AS account_id, id AS person_id FROM person WHERE home_account_id = ${account}
    UNION SELECT account_id, subject_id FROM record_share WHERE subject_type = 'person' AND account_id = ${account}`;
}

/**
 * The changes of person shares that change where a card is visible, for tables kept by triggers:
 * each trigger's name and event, when it fires, and which of the changed share rows (NEW, OLD)
 * it touches.
 */
export const PERSON_SHARE_CHANGES: { name: string; event: string; when: string; rows: ("NEW" | "OLD")[] }[] = [
  {
    name: "record_share_rows_insert",
    event: "INSERT ON record_share",
    when: "NEW.subject_type = 'person'",
    rows: ["NEW"],
  },
  {
    name: "record_share_rows_delete",
    event: "DELETE ON record_share",
    when: "OLD.subject_type = 'person'",
    rows: ["OLD"],
  },
  {
    name: "record_share_rows_update",
    event: "UPDATE ON record_share",
    when: "OLD.subject_type = 'person' OR NEW.subject_type = 'person'",
    rows: ["OLD", "NEW"],
  },
];

const TABLES: Record<RecordKind, string> = {
  person: "person",
  company: "company",
  legal_organisation: "legal_organisation",
  list: "list",
};

/** (account_id) of every account the record `id` (an SQL expression) of `kind` is visible in. */
export function recordAccounts(kind: RecordKind, id: string): string {
  return `SELECT home_account_id AS account_id FROM ${TABLES[kind]} WHERE id = ${id}
    UNION SELECT account_id FROM record_share WHERE subject_type = '${kind}' AND subject_id = ${id}`;
}

/** (account_id) of every account a trigger's row (NEW or OLD) of `kind` is visible in, by the row's own home. */
export function rowAccounts(kind: RecordKind, row: "NEW" | "OLD"): string {
  return `SELECT ${row}.home_account_id AS account_id
    UNION SELECT account_id FROM record_share WHERE subject_type = '${kind}' AND subject_id = ${row}.id`;
}

/**
 * The changes of shares of any kind, for tables kept by triggers: each trigger's name and event,
 * and (account_id) of the accounts the changed share rows share into.
 */
export const SHARE_CHANGES: { name: string; event: string; accounts: string }[] = [
  { name: "record_share_insert", event: "INSERT ON record_share", accounts: "SELECT NEW.account_id AS account_id" },
  { name: "record_share_delete", event: "DELETE ON record_share", accounts: "SELECT OLD.account_id AS account_id" },
  {
    name: "record_share_update",
    event: "UPDATE ON record_share",
    accounts: "SELECT OLD.account_id AS account_id UNION SELECT NEW.account_id",
  },
];

/** (account_id, person_id) of every person card in every account it is visible in. */
export function everyPersonAudience(): string {
  return `SELECT home_account_id AS account_id, id AS person_id FROM person
    UNION SELECT account_id, subject_id FROM record_share WHERE subject_type = 'person'`;
}

/** Shares records into an account; a record already shared there stays as it was. Answers how many are new. */
export function shareInto(
  db: Db,
  kind: RecordKind,
  ids: readonly string[],
  accountId: string,
  sharedBy: string,
): number {
  const insert = db.prepare(
    `INSERT OR IGNORE INTO record_share (subject_type, subject_id, account_id, shared_by, shared_at)
     VALUES (?, ?, ?, ?, ?)`,
  );
  const now = Date.now();
  let added = 0;
  db.transaction(() => {
    for (const id of new Set(ids)) added += insert.run(kind, id, accountId, sharedBy, now).changes;
  })();
  return added;
}

/** Takes back the shares of records a user made into an account. Answers how many went. */
export function withdrawShares(
  db: Db,
  kind: RecordKind,
  ids: readonly string[],
  accountId: string,
  sharedBy: string,
): number {
  return db
    .prepare(
      `DELETE FROM record_share WHERE subject_type = ? AND account_id = ? AND shared_by = ?
         AND subject_id IN (SELECT value FROM json_each(?))`,
    )
    .run(kind, accountId, sharedBy, JSON.stringify([...new Set(ids)])).changes;
}

/** Takes back every share a user made into an account, of records of any kind (on leaving it). */
export function withdrawAllShares(db: Db, accountId: string, sharedBy: string): number {
  return db.prepare("DELETE FROM record_share WHERE account_id = ? AND shared_by = ?").run(accountId, sharedBy).changes;
}
