import type { Db } from "../db/db";
import { statement } from "../db/statements";

// A trigram full-text index over what the people search matches (name, e-mail addresses, names of
// the current companies), so that a search finds its cards without reading every card. Kept by
// triggers; bulk writes (see withRowsHeld) only note the cards they touch and index them once.
//
// One document per card. Emails and companies each go into one column, a line break between two
// values; a phrase never spans columns, and spans two values only if it holds a line break, which
// is why such texts take the scanning search.

/** The cards named by `ids` (a query of person ids) indexed afresh from their current records. */
function reindex(ids: string): string {
  return `
    INSERT INTO person_search_key (person_id) SELECT id FROM person
    WHERE id IN (${ids}) AND NOT EXISTS (SELECT 1 FROM person_search_key k WHERE k.person_id = person.id);
    DELETE FROM person_search WHERE rowid IN (SELECT k FROM person_search_key WHERE person_id IN (${ids}));
    INSERT INTO person_search (rowid, name, emails, companies)
    SELECT k.k, p.display_name,
      (SELECT group_concat(e.email, char(10)) FROM person_email e WHERE e.person_id = p.id),
      (SELECT group_concat(c.name, char(10)) FROM employment em JOIN company c ON c.id = em.company_id
       WHERE em.person_id = p.id AND em.is_current = 1)
    FROM person p JOIN person_search_key k ON k.person_id = p.id WHERE p.id IN (${ids});`;
}

// The hold of a bulk write (network-rows.ts).
const HELD = "EXISTS (SELECT 1 FROM network_row_hold)";

/**
 * Live and held triggers: while held, a change only notes the cards it touches. No OR IGNORE in
 * them: a foreign key action's conflict rule overrides a trigger's.
 */
function triggers(name: string, event: string, ids: string): string {
  return `
    CREATE TRIGGER ${name} AFTER ${event} FOR EACH ROW WHEN NOT ${HELD} BEGIN ${reindex(ids)} END;
    CREATE TRIGGER ${name}_held AFTER ${event} FOR EACH ROW WHEN ${HELD} BEGIN
      INSERT INTO person_search_pending (person_id) SELECT id FROM person
      WHERE id IN (${ids}) AND NOT EXISTS (SELECT 1 FROM person_search_pending q WHERE q.person_id = person.id);
    END;`;
}

const one = (id: string) => `SELECT ${id}`;
const both = (a: string, b: string) => `SELECT ${a} UNION SELECT ${b}`;

export const PERSON_SEARCH_MIGRATION = `
  -- FTS rows need integer ids; a card's stays the same for as long as the card exists.
  CREATE TABLE person_search_key (
    k INTEGER PRIMARY KEY,
    person_id TEXT NOT NULL UNIQUE
  );
  CREATE VIRTUAL TABLE person_search USING fts5(
    name, emails, companies, content = '', contentless_delete = 1, tokenize = 'trigram'
  );
  CREATE TABLE person_search_pending (person_id TEXT PRIMARY KEY) WITHOUT ROWID;
  ${reindex("SELECT id FROM person")}

  ${triggers("person_search_insert", "INSERT ON person", one("NEW.id"))}
  ${triggers("person_search_rename", "UPDATE OF display_name ON person", one("NEW.id"))}
  CREATE TRIGGER person_search_delete AFTER DELETE ON person BEGIN
    DELETE FROM person_search WHERE rowid = (SELECT k FROM person_search_key WHERE person_id = OLD.id);
    DELETE FROM person_search_key WHERE person_id = OLD.id;
  END;
  ${triggers("person_email_search_insert", "INSERT ON person_email", one("NEW.person_id"))}
  ${triggers("person_email_search_delete", "DELETE ON person_email", one("OLD.person_id"))}
  ${triggers("person_email_search_update", "UPDATE OF person_id, email ON person_email", both("OLD.person_id", "NEW.person_id"))}
  ${triggers("employment_search_insert", "INSERT ON employment", one("NEW.person_id"))}
  ${triggers("employment_search_delete", "DELETE ON employment", one("OLD.person_id"))}
  ${triggers(
    "employment_search_update",
    "UPDATE OF person_id, company_id, is_current ON employment",
    both("OLD.person_id", "NEW.person_id"),
  )}
  ${triggers(
    "company_search_rename",
    "UPDATE OF name ON company",
    "SELECT person_id FROM employment WHERE company_id = NEW.id AND is_current = 1",
  )}
`;

/** Indexes the cards a held bulk write noted; run at the end of the write, inside its transaction. */
export const PERSON_SEARCH_FLUSH = `${reindex("SELECT person_id FROM person_search_pending")}
  DELETE FROM person_search_pending;`;

/** Search texts shorter than a trigram find nothing in the index. */
const SHORTEST = 3;

/**
 * The user's trimmed text as an FTS5 query matching it anywhere inside the indexed fields, or
 * undefined when the index can't answer it (shorter than a trigram, or holding the line break
 * between two values of a column). The text is one quoted phrase, so no input adds query syntax.
 */
export function personSearchMatch(text: string): string | undefined {
  if ([...text].length < SHORTEST || text.includes("\n")) return undefined;
  return `"${text.replace(/"/g, '""')}"`;
}

/** Person ids whose indexed fields contain the @match text. */
export const PEOPLE_MATCHING = `SELECT k.person_id FROM person_search s JOIN person_search_key k ON k.k = s.rowid
  WHERE person_search MATCH @match`;

/**
 * How a page of the list finds the rows of cards matching a text:
 * - "matches": from the matches, sorted (a rare text: few to sort);
 * - "walk": the rows in the page's order, each tested against the set of matching cards, built
 *   once (a common text: the page fills after a few rows, or a walk of the whole list costs
 *   less than sorting every match);
 * - "walkByKey": as "walk", against the matches' index keys, a set built quicker, at the cost of
 *   a key lookup per row (a text on most cards: few rows to walk).
 */
export type MatchPlan = "matches" | "walk" | "walkByKey";

export function matchCondition(plan: MatchPlan): string {
  switch (plan) {
    case "matches":
      return `n.person_id IN (${PEOPLE_MATCHING})`;
    case "walk":
      // No index for the term: the rows come from the sort's index.
      return `+n.person_id IN (${PEOPLE_MATCHING})`;
    case "walkByKey":
      return `(SELECT k FROM person_search_key WHERE person_id = n.person_id)
        IN (SELECT rowid FROM person_search WHERE person_search MATCH @match)`;
  }
}

/**
 * The plan for a page of the cards matching @match. A text is common when it matches a twentieth
 * of the cards; reading that many matches, the first by key, also shows how densely they lie among
 * the keys, which stands for the share of all cards it matches.
 */
export function matchPlan(db: Db, match: string): MatchPlan {
  // Keys are distinct whole numbers from 1 up, so the largest is an upper bound of the cards.
  const { cards } = statement(db, "SELECT coalesce(max(k), 0) AS cards FROM person_search_key").get() as {
    cards: number;
  };
  const common = Math.max(1, Math.ceil(cards / 20));
  const { found, last } = statement(
    db,
    `SELECT count(*) AS found, max(rowid) AS last FROM
       (SELECT rowid FROM person_search WHERE person_search MATCH ? ORDER BY rowid LIMIT ?)`,
  ).get(match, common) as { found: number; last: number | null };
  if (found < common) return "matches";
  return found / last! >= 1 / 2 ? "walkByKey" : "walk";
}
