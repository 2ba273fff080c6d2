// The people list's rows per account, kept by triggers: which cards show as a row there and the
// figures the list sorts by (best score, number of interactions, last interaction of the account's
// members with the row's cards). Sorting and paging then walk an index instead of working out
// every row's figures for every page.
//
// A row of account A stands for card r when r is not deleted, is visible in A, and, in a team, is
// not linked under another card and is not a member's own card (claimed as "that's me"), nor
// linked with one. Its cards are r and those linked under it in A; its users are the members of A.

import {
  everyPersonAudience,
  inAccountOfRow,
  peopleOfAccount,
  PERSON_SHARE_CHANGES,
  personAudience,
} from "../access/visibility";
import type { Db } from "../db/db";
import { claimedInTeamSql, claimSettingRow } from "../me/me";
import { PERSON_SEARCH_FLUSH } from "./person-search";

/** The (account_id, person_id) rows touched when anything about card `id` changes. */
const rowsOfCard = (id: string) => `
  ${personAudience(id)}
  UNION SELECT account_id, primary_person_id FROM person_link WHERE person_id = ${id}`;

/** The cards of row x in its account: x's own and those linked under it. */
const cardsOfRow = `SELECT x.person_id UNION SELECT pl.person_id FROM person_link pl
  WHERE pl.account_id = x.account_id AND pl.primary_person_id = x.person_id`;

/** The cards of row x in its account, joined with the account's members. */
const cardsAndUsers = `(SELECT x.person_id AS card UNION SELECT pl.person_id FROM person_link pl
    WHERE pl.account_id = x.account_id AND pl.primary_person_id = x.person_id) g
  JOIN account_member m ON m.account_id = x.account_id`;

/** Statements that bring the rows named by `touched` (account_id, person_id) up to date. */
function refresh(touched: string): string {
  return `
    DELETE FROM network_row WHERE person_id IN (SELECT person_id FROM (${touched}))
      AND (account_id, person_id) IN (${touched});
    INSERT INTO network_row (account_id, person_id, from_linkedin, name_key, score, meetings, last_at)
    SELECT x.account_id, p.id, p.origin = 'linkedin', p.name_key,
      (SELECT max(r.score) FROM ${cardsAndUsers} JOIN relationship r ON r.person_id = g.card AND r.user_id = m.user_id),
      (SELECT count(*) FROM ${cardsAndUsers} JOIN interaction i ON i.person_id = g.card AND i.user_id = m.user_id),
      (SELECT max(i.occurred_at) FROM ${cardsAndUsers} JOIN interaction i ON i.person_id = g.card AND i.user_id = m.user_id)
    FROM (${touched}) x JOIN person p ON p.id = x.person_id
    WHERE p.deleted_at IS NULL AND ${inAccountOfRow("p", "person", "x.account_id")}
      AND NOT ${claimedInTeamSql("x.account_id", cardsOfRow)}
      AND NOT EXISTS (SELECT 1 FROM person_link pl JOIN account a ON a.id = pl.account_id AND a.kind = 'team'
        WHERE pl.account_id = x.account_id AND pl.person_id = p.id AND pl.primary_person_id <> p.id);`;
}

interface RowTrigger {
  name: string;
  event: string;
  /** The (account_id, person_id) rows the change touches. */
  touched: string;
  when?: string;
}

const HELD = "EXISTS (SELECT 1 FROM network_row_hold)";
const and = (when: string | undefined, condition: string) => (when ? `(${when}) AND ${condition}` : condition);

/**
 * A trigger that brings the touched rows up to date. A holdable one does so only while the rows
 * are not held; a second trigger then notes the touched rows for later instead.
 */
function createTrigger({ name, event, touched, when }: RowTrigger, holdable: boolean): string {
  const live = holdable ? and(when, `NOT ${HELD}`) : when;
  const refreshing = `CREATE TRIGGER ${name} AFTER ${event} ${live ? `FOR EACH ROW WHEN ${live}` : ""} BEGIN ${refresh(touched)} END;`;
  if (!holdable) return refreshing;
  return `${refreshing}
    CREATE TRIGGER ${name}_held AFTER ${event} FOR EACH ROW WHEN ${and(when, HELD)} BEGIN
      INSERT OR IGNORE INTO network_row_pending (account_id, person_id) SELECT account_id, person_id FROM (${touched});
    END;`;
}

/** Activity of a card moves with its person_id and user_id; old and new cards both change. */
const activityTriggers = (table: string, columns: string): RowTrigger[] => [
  { name: `${table}_rows_insert`, event: `INSERT ON ${table}`, touched: rowsOfCard("NEW.person_id") },
  { name: `${table}_rows_delete`, event: `DELETE ON ${table}`, touched: rowsOfCard("OLD.person_id") },
  {
    name: `${table}_rows_update`,
    event: `UPDATE OF ${columns} ON ${table}`,
    touched: `${rowsOfCard("OLD.person_id")} UNION ${rowsOfCard("NEW.person_id")}`,
  },
];

const pair = (account: string, person: string) => `SELECT ${account} AS account_id, ${person} AS person_id`;
const shareRows = (row: "NEW" | "OLD") =>
  `${pair(`${row}.account_id`, `${row}.subject_id`)} UNION ${rowsOfCard(`${row}.subject_id`)}`;
const linkRows = (row: "NEW" | "OLD") =>
  `${pair(`${row}.account_id`, `${row}.person_id`)} UNION ${pair(`${row}.account_id`, `${row}.primary_person_id`)}`;
const accountRows = (row: "NEW" | "OLD") => peopleOfAccount(`${row}.account_id`);

const ROW_TRIGGERS: RowTrigger[] = [
  ...activityTriggers("interaction", "person_id, user_id, occurred_at"),
  ...activityTriggers("relationship", "person_id, user_id, score"),
  { name: "person_rows_insert", event: "INSERT ON person", touched: rowsOfCard("NEW.id") },
  {
    name: "person_rows_update",
    event: "UPDATE OF deleted_at, home_account_id, name_key, origin ON person",
    touched: `${pair("OLD.home_account_id", "OLD.id")} UNION ${rowsOfCard("NEW.id")}`,
  },
  ...PERSON_SHARE_CHANGES.map(({ name, event, when, rows }) => ({
    name,
    event,
    touched: rows.map(shareRows).join(" UNION "),
    when,
  })),
  { name: "person_link_rows_insert", event: "INSERT ON person_link", touched: linkRows("NEW") },
  { name: "person_link_rows_delete", event: "DELETE ON person_link", touched: linkRows("OLD") },
  {
    name: "person_link_rows_update",
    event: "UPDATE ON person_link",
    touched: `${linkRows("OLD")} UNION ${linkRows("NEW")}`,
  },
  // A member joining or leaving changes whose activity and whose own card count for every row of the account.
  { name: "account_member_rows_insert", event: "INSERT ON account_member", touched: accountRows("NEW") },
  { name: "account_member_rows_delete", event: "DELETE ON account_member", touched: accountRows("OLD") },
];

// Claiming a card as one's own takes it out of the rows of one's teams; releasing it brings it back.
const CLAIM_TRIGGERS: RowTrigger[] = [
  {
    name: "user_setting_rows_insert",
    event: "INSERT ON user_setting",
    touched: rowsOfCard("NEW.value"),
    when: claimSettingRow("NEW"),
  },
  {
    name: "user_setting_rows_delete",
    event: "DELETE ON user_setting",
    touched: rowsOfCard("OLD.value"),
    when: claimSettingRow("OLD"),
  },
  {
    name: "user_setting_rows_update",
    event: "UPDATE ON user_setting",
    touched: `${rowsOfCard("OLD.value")} UNION ${rowsOfCard("NEW.value")}`,
    when: `${claimSettingRow("OLD")} OR ${claimSettingRow("NEW")}`,
  },
];

export const NETWORK_ROWS_MIGRATION = [
  `CREATE TABLE network_row (
    account_id TEXT NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    person_id TEXT NOT NULL REFERENCES person(id) ON DELETE CASCADE,
    from_linkedin INTEGER NOT NULL,
    name_key TEXT,
    score INTEGER,
    meetings INTEGER NOT NULL,
    last_at INTEGER,
    PRIMARY KEY (account_id, person_id)
  ) WITHOUT ROWID;`,
  // Existing data: every card in every account it shows in; the indexes are built after.
  refresh(everyPersonAudience()),
  // One index per sort the list offers; the ties break by name, then id. The channel rides along,
  // so that a page of one channel is read from the index alone; so does the last interaction for
  // the today screen's cooling relationships.
  "CREATE INDEX network_row_name ON network_row(account_id, name_key, person_id, from_linkedin);",
  "CREATE INDEX network_row_score ON network_row(account_id, score DESC, name_key, person_id, from_linkedin, last_at);",
  "CREATE INDEX network_row_meetings ON network_row(account_id, meetings DESC, name_key, person_id, from_linkedin);",
  "CREATE INDEX network_row_last ON network_row(account_id, last_at DESC, name_key, person_id, from_linkedin);",
  "CREATE INDEX network_row_person ON network_row(person_id);",
  "CREATE INDEX person_link_person ON person_link(person_id);",
  ...ROW_TRIGGERS.map((t) => createTrigger(t, false)),
  "ANALYZE network_row;",
].join("\n");

// Bulk writes (seeding, imports) hold the rows: while network_row_hold has its row the triggers
// only note which rows a change touches, and those rows are worked out once at the end. The hold
// is written inside the bulk write's transaction, so no other connection ever sees it.
export const NETWORK_ROWS_HOLD_MIGRATION = [
  "CREATE TABLE network_row_hold (held INTEGER PRIMARY KEY CHECK (held = 1));",
  `CREATE TABLE network_row_pending (
    account_id TEXT NOT NULL,
    person_id TEXT NOT NULL,
    PRIMARY KEY (account_id, person_id)
  ) WITHOUT ROWID;`,
  ...ROW_TRIGGERS.map((t) => `DROP TRIGGER ${t.name}; ${createTrigger(t, true)}`),
].join("\n");

const PENDING = "SELECT account_id, person_id FROM network_row_pending";

// Rows leave out the cards members claimed as their own: the triggers are made again with that
// condition, and the rows of every team with a claiming member are worked out again.
export const NETWORK_ROWS_CLAIM_MIGRATION = [
  ...ROW_TRIGGERS.map((t) => `DROP TRIGGER ${t.name}; DROP TRIGGER ${t.name}_held; ${createTrigger(t, true)}`),
  ...CLAIM_TRIGGERS.map((t) => createTrigger(t, true)),
  `INSERT OR IGNORE INTO network_row_pending (account_id, person_id)
   SELECT n.account_id, n.person_id FROM network_row n WHERE n.account_id IN (
     SELECT m.account_id FROM account_member m JOIN user_setting s ON s.user_id = m.user_id AND ${claimSettingRow("s")});`,
  refresh(PENDING),
  "DELETE FROM network_row_pending;",
].join("\n");
const FLUSH = `DELETE FROM network_row_hold; ${refresh(PENDING)} DELETE FROM network_row_pending; ${PERSON_SEARCH_FLUSH}`;

/**
 * Runs `write` with the rows held and brings the rows it touched up to date once at the end:
 * refreshed per written row, a row's figures would be worked out again for every message or card
 * of a large import. Opens a transaction unless one is open; inside one it sets no savepoint,
 * because SQLite then keeps every statement's pages until the savepoint ends, which made a seed
 * of 20,000 people several times slower. Rows are brought up to date also when `write` fails, so
 * a caller that catches the error and commits leaves no stale rows and no hold behind.
 */
export function withRowsHeld<T>(db: Db, write: () => T): T {
  if (!db.inTransaction) return db.transaction(() => withRowsHeld(db, write))();
  if (db.prepare("SELECT 1 FROM network_row_hold").get()) return write();
  db.prepare("INSERT INTO network_row_hold (held) VALUES (1)").run();
  try {
    return write();
  } finally {
    db.exec(FLUSH);
  }
}
