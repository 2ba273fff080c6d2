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
