// How many people at home in each account have each current role and each location, kept by
// triggers, so that the search suggestions add up a few kept figures per account instead of
// counting the whole network on every change. Every person has exactly one home, so the figures
// of a user's accounts add up without counting anyone twice; people shared in from elsewhere are
// counted when asked (see search/search.ts).
//
// A person counts while not deleted: once per location, and once per distinct title among their
// current stations (two current stations with one title count once).

const titled = (e: string) => `${e}.is_current = 1 AND ${e}.title IS NOT NULL AND trim(${e}.title) <> ''`;
const located = (p: string) => `${p}.deleted_at IS NULL AND ${p}.location IS NOT NULL AND trim(${p}.location) <> ''`;

/** Adds one to each (account, kind, name) the select yields; the select must have a WHERE. */
const up = (select: string) =>
  `INSERT INTO suggest_count (account_id, kind, name, n) ${select}
   ON CONFLICT (account_id, kind, name) DO UPDATE SET n = n + 1;`;

/** Takes one from each named count and drops the counts that reach nothing. */
const down = (account: string, kind: string, names: string) => `
  UPDATE suggest_count SET n = n - 1 WHERE account_id = ${account} AND kind = '${kind}' AND name IN (${names});
  DELETE FROM suggest_count WHERE account_id = ${account} AND kind = '${kind}' AND n <= 0;`;

/** The distinct current titles of person `id`. */
const titlesOf = (id: string) =>
  `SELECT DISTINCT e.title FROM employment e WHERE e.person_id = ${id} AND ${titled("e")}`;

/** Whether person `id` has a current station titled `title` besides station `except`. */
const otherStation = (id: string, title: string, except: string) =>
  `EXISTS (SELECT 1 FROM employment o WHERE o.person_id = ${id} AND o.title = ${title} AND o.is_current = 1 AND o.id IS NOT ${except})`;

/** The station row `row` gives its person a title no other station gives (a live person). */
const onlyStation = (row: "NEW" | "OLD", except: string) => `${titled(row)}
  AND EXISTS (SELECT 1 FROM person p WHERE p.id = ${row}.person_id AND p.deleted_at IS NULL)
  AND NOT ${otherStation(`${row}.person_id`, `${row}.title`, except)}`;

const homeOf = (row: "NEW" | "OLD") => `(SELECT home_account_id FROM person WHERE id = ${row}.person_id)`;

const sameTitle = `(${titled("OLD")}) AND (${titled("NEW")}) AND OLD.person_id = NEW.person_id AND OLD.title = NEW.title`;

export const SUGGEST_COUNTS_MIGRATION = `
  CREATE TABLE suggest_count (
    account_id TEXT NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('role', 'location')),
    name TEXT NOT NULL,
    n INTEGER NOT NULL,
    PRIMARY KEY (account_id, kind, name)
  ) WITHOUT ROWID;

  INSERT INTO suggest_count (account_id, kind, name, n)
  SELECT p.home_account_id, 'location', p.location, count(*) FROM person p WHERE ${located("p")}
  GROUP BY p.home_account_id, p.location;
  INSERT INTO suggest_count (account_id, kind, name, n)
  SELECT p.home_account_id, 'role', e.title, count(DISTINCT p.id) FROM employment e JOIN person p ON p.id = e.person_id
  WHERE p.deleted_at IS NULL AND ${titled("e")}
  GROUP BY p.home_account_id, e.title;

  -- The companies' suggestions are ranked by their current stations, counted from this index alone.
  CREATE INDEX employment_current_company ON employment(company_id, id) WHERE is_current = 1;

  CREATE TRIGGER person_suggest_insert AFTER INSERT ON person BEGIN
    ${up(`SELECT NEW.home_account_id, 'location', NEW.location, 1 WHERE ${located("NEW")}`)}
  END;
  CREATE TRIGGER person_suggest_update AFTER UPDATE OF home_account_id, location, deleted_at ON person BEGIN
    ${down("OLD.home_account_id", "location", `SELECT OLD.location WHERE ${located("OLD")}`)}
    ${up(`SELECT NEW.home_account_id, 'location', NEW.location, 1 WHERE ${located("NEW")}`)}
    ${down("OLD.home_account_id", "role", `${titlesOf("OLD.id")} AND OLD.deleted_at IS NULL`)}
    ${up(`SELECT NEW.home_account_id, 'role', title, 1 FROM (${titlesOf("NEW.id")}) WHERE NEW.deleted_at IS NULL`)}
  END;
  -- Before: a person's stations go with them, and after that they are no longer there to count.
  CREATE TRIGGER person_suggest_delete BEFORE DELETE ON person BEGIN
    ${down("OLD.home_account_id", "location", `SELECT OLD.location WHERE ${located("OLD")}`)}
    ${down("OLD.home_account_id", "role", `${titlesOf("OLD.id")} AND OLD.deleted_at IS NULL`)}
  END;

  CREATE TRIGGER employment_suggest_insert AFTER INSERT ON employment BEGIN
    ${up(`SELECT ${homeOf("NEW")}, 'role', NEW.title, 1 WHERE ${onlyStation("NEW", "NEW.id")}`)}
  END;
  CREATE TRIGGER employment_suggest_delete AFTER DELETE ON employment BEGIN
    ${down(homeOf("OLD"), "role", `SELECT OLD.title WHERE ${onlyStation("OLD", "NULL")}`)}
  END;
  CREATE TRIGGER employment_suggest_update AFTER UPDATE OF person_id, title, is_current ON employment
  WHEN NOT (${sameTitle}) BEGIN
    ${down(homeOf("OLD"), "role", `SELECT OLD.title WHERE ${onlyStation("OLD", "NEW.id")}`)}
    ${up(`SELECT ${homeOf("NEW")}, 'role', NEW.title, 1 WHERE ${onlyStation("NEW", "NEW.id")}`)}
  END;
`;
