import { recordAccounts, rowAccounts, SHARE_CHANGES } from "../access/visibility";
import type { Db } from "../db/db";
import { statement } from "../db/statements";

// A version per account of what the search suggestions of its members are drawn from (tags,
// companies, lists, the kept counts of roles and locations, and the people shared into it), counted
// up by triggers. A user's suggestions are kept while the versions of their accounts stay the same,
// so a write drops only the suggestions of the accounts it touches: a board move or a note drops
// none, a new tag in a team only those of the team's members.

/** Counts up the version of every account the select (a column account_id) yields. */
const bump = (accounts: string) => `
  INSERT INTO suggest_version (account_id, version)
  SELECT account_id, 1 FROM (${accounts}) WHERE account_id IS NOT NULL
  ON CONFLICT (account_id) DO UPDATE SET version = version + 1;`;

const trigger = (name: string, event: string, accounts: string) =>
  `CREATE TRIGGER ${name}_moves_suggest AFTER ${event} FOR EACH ROW BEGIN ${bump(accounts)} END;`;

/** Insert, delete and update of the given columns of one table, each touching the accounts `of` its row yields. */
const changes = (table: string, columns: string, of: (row: "NEW" | "OLD") => string) => [
  trigger(`${table}_insert`, `INSERT ON ${table}`, of("NEW")),
  trigger(`${table}_delete`, `DELETE ON ${table}`, of("OLD")),
  trigger(`${table}_update`, `UPDATE OF ${columns} ON ${table}`, `${of("OLD")} UNION ${of("NEW")}`),
];

/** A list shows to its owner in any case, wherever it lives: the owner's own account stands for them. */
const listAccounts = (row: "NEW" | "OLD") => `${rowAccounts("list", row)}
  UNION SELECT a.id FROM account a JOIN account_member m ON m.account_id = a.id
  WHERE m.user_id = ${row}.owner_user_id AND a.kind = 'personal'`;

/** A station counts for its person's role and its company's rank. */
const stationAccounts = (row: "NEW" | "OLD") =>
  `${recordAccounts("person", `${row}.person_id`)} UNION ${recordAccounts("company", `${row}.company_id`)}`;

export const SUGGEST_VERSION_MIGRATION = [
  `CREATE TABLE suggest_version (
    account_id TEXT PRIMARY KEY REFERENCES account(id) ON DELETE CASCADE,
    version INTEGER NOT NULL
  ) WITHOUT ROWID;`,
  ...changes("tag", "account_id, name, color", (row) => `SELECT ${row}.account_id AS account_id`),
  ...changes("company", "name, deleted_at, home_account_id", (row) => rowAccounts("company", row)),
  ...changes("list", "name, deleted_at, home_account_id, owner_user_id", listAccounts),
  ...changes("employment", "person_id, company_id, is_current, title", stationAccounts),
  // The counts at home; people shared in are counted when asked, so their changes touch the accounts they are shared into.
  ...changes("suggest_count", "account_id, n", (row) => `SELECT ${row}.account_id AS account_id`),
  trigger(
    "person_update",
    "UPDATE OF location, deleted_at, home_account_id ON person",
    `${rowAccounts("person", "OLD")} UNION ${rowAccounts("person", "NEW")}`,
  ),
  ...SHARE_CHANGES.map((c) => trigger(c.name, c.event, c.accounts)),
].join("\n");

/** The versions of the accounts' suggestions as one text: the same until a write touches one of them. */
export function suggestVersion(db: Db, accountIds: readonly string[]): string {
  const rows = statement(
    db,
    `SELECT a.value AS account_id, coalesce(v.version, 0) AS version FROM json_each(?) a
     LEFT JOIN suggest_version v ON v.account_id = a.value ORDER BY a.key`,
  ).all(JSON.stringify(accountIds)) as { version: number }[];
  return rows.map((r) => r.version).join(",");
}
