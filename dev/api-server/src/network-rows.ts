// The people list's rows per account, kept by triggers: which cards show as a row there and the
// figures the list sorts by (best score, number of interactions, last interaction of the account's
// members with the row's cards). Sorting and paging then walk an index instead of working out
// every row's figures for every page.
//
// A row of account A stands for card r when r is not deleted, is at home in A or shared into it,
// and, in a team, is not linked under another card. Its cards are r and those linked under it in A;
// its users are the members of A.

/** The (account_id, person_id) rows touched when anything about card `id` changes. */
const rowsOfCard = (id: string) => `
  SELECT home_account_id AS account_id, id AS person_id FROM person WHERE id = ${id}
  UNION SELECT account_id, subject_id FROM record_share WHERE subject_type = 'person' AND subject_id = ${id}
  UNION SELECT account_id, primary_person_id FROM person_link WHERE person_id = ${id}`;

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
    WHERE p.deleted_at IS NULL
      AND (p.home_account_id = x.account_id OR EXISTS (SELECT 1 FROM record_share s
        WHERE s.subject_type = 'person' AND s.subject_id = p.id AND s.account_id = x.account_id))
      AND NOT EXISTS (SELECT 1 FROM person_link pl JOIN account a ON a.id = pl.account_id AND a.kind = 'team'
        WHERE pl.account_id = x.account_id AND pl.person_id = p.id AND pl.primary_person_id <> p.id);`;
}

function trigger(name: string, event: string, touched: string, when = ""): string {
  return `CREATE TRIGGER ${name} AFTER ${event} ${when ? `FOR EACH ROW WHEN ${when}` : ""} BEGIN ${refresh(touched)} END;`;
}

/** Activity of a card moves with its person_id and user_id; old and new cards both change. */
const activityTriggers = (table: string, columns: string) => [
  trigger(`${table}_rows_insert`, `INSERT ON ${table}`, rowsOfCard("NEW.person_id")),
  trigger(`${table}_rows_delete`, `DELETE ON ${table}`, rowsOfCard("OLD.person_id")),
  trigger(
    `${table}_rows_update`,
    `UPDATE OF ${columns} ON ${table}`,
    `${rowsOfCard("OLD.person_id")} UNION ${rowsOfCard("NEW.person_id")}`,
  ),
];

const pair = (account: string, person: string) => `SELECT ${account} AS account_id, ${person} AS person_id`;
const shareRows = (row: "NEW" | "OLD") =>
  `${pair(`${row}.account_id`, `${row}.subject_id`)} UNION ${rowsOfCard(`${row}.subject_id`)}`;
const linkRows = (row: "NEW" | "OLD") =>
  `${pair(`${row}.account_id`, `${row}.person_id`)} UNION ${pair(`${row}.account_id`, `${row}.primary_person_id`)}`;
const accountRows = (row: "NEW" | "OLD") => `
  SELECT home_account_id AS account_id, id AS person_id FROM person WHERE home_account_id = ${row}.account_id
  UNION SELECT account_id, subject_id FROM record_share WHERE subject_type = 'person' AND account_id = ${row}.account_id`;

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
  refresh(`SELECT home_account_id AS account_id, id AS person_id FROM person
    UNION SELECT account_id, subject_id FROM record_share WHERE subject_type = 'person'`),
  // One index per sort the list offers; the ties break by name, then id. The channel rides along,
  // so that a page of one channel is read from the index alone; so does the last interaction for
  // the today screen's cooling relationships.
  "CREATE INDEX network_row_name ON network_row(account_id, name_key, person_id, from_linkedin);",
  "CREATE INDEX network_row_score ON network_row(account_id, score DESC, name_key, person_id, from_linkedin, last_at);",
  "CREATE INDEX network_row_meetings ON network_row(account_id, meetings DESC, name_key, person_id, from_linkedin);",
  "CREATE INDEX network_row_last ON network_row(account_id, last_at DESC, name_key, person_id, from_linkedin);",
  "CREATE INDEX network_row_person ON network_row(person_id);",
  "CREATE INDEX person_link_person ON person_link(person_id);",
  ...activityTriggers("interaction", "person_id, user_id, occurred_at"),
  ...activityTriggers("relationship", "person_id, user_id, score"),
  trigger("person_rows_insert", "INSERT ON person", rowsOfCard("NEW.id")),
  trigger(
    "person_rows_update",
    "UPDATE OF deleted_at, home_account_id, name_key, origin ON person",
    `${pair("OLD.home_account_id", "OLD.id")} UNION ${rowsOfCard("NEW.id")}`,
  ),
  trigger("record_share_rows_insert", "INSERT ON record_share", shareRows("NEW"), "NEW.subject_type = 'person'"),
  trigger("record_share_rows_delete", "DELETE ON record_share", shareRows("OLD"), "OLD.subject_type = 'person'"),
  trigger(
    "record_share_rows_update",
    "UPDATE ON record_share",
    `${shareRows("OLD")} UNION ${shareRows("NEW")}`,
    "OLD.subject_type = 'person' OR NEW.subject_type = 'person'",
  ),
  trigger("person_link_rows_insert", "INSERT ON person_link", linkRows("NEW")),
  trigger("person_link_rows_delete", "DELETE ON person_link", linkRows("OLD")),
  trigger("person_link_rows_update", "UPDATE ON person_link", `${linkRows("OLD")} UNION ${linkRows("NEW")}`),
  // A member joining or leaving changes whose activity counts for every row of the account.
  trigger("account_member_rows_insert", "INSERT ON account_member", accountRows("NEW")),
  trigger("account_member_rows_delete", "DELETE ON account_member", accountRows("OLD")),
  "ANALYZE network_row;",
].join("\n");
