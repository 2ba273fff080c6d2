import type { SearchSuggestions } from "@pylo/contract";
import type { Membership } from "../accounts";
import { untilChanged } from "../change-cache";
import type { Db } from "../db";

// Suggestions for the search and filter controls, drawn from every record the user may see:
// at home in one of their accounts or shared into one.

/** Enough names to pick from; the controls also take any typed text. */
const COMPANIES_SHOWN = 100;
const COUNTED_SHOWN = 50;

interface SuggestUser {
  userId: string;
  memberships: Membership[];
}

/** Worked out over the whole network, so kept until the data changes. */
export function searchSuggest(db: Db, who: SuggestUser): SearchSuggestions {
  const accounts = who.memberships.map((m) => m.accountId).join(",");
  return untilChanged(db, `suggest:${who.userId}:${accounts}`, () => suggestions(db, who));
}

function suggestions(db: Db, who: SuggestUser): SearchSuggestions {
  const params = { accounts: JSON.stringify(who.memberships.map((m) => m.accountId)), userId: who.userId };
  const accounts = "(SELECT value FROM json_each(@accounts))";
  const visible = (alias: string, subjectType: string) => `(${alias}.home_account_id IN ${accounts}
    OR ${alias}.id IN (SELECT subject_id FROM record_share WHERE subject_type = '${subjectType}' AND account_id IN ${accounts}))`;
  const people = `SELECT p.id, p.location FROM person p WHERE p.deleted_at IS NULL AND ${visible("p", "person")}`;

  const tags = db
    .prepare(
      `SELECT t.name, min(t.color) AS color FROM tag t WHERE t.account_id IN ${accounts}
       GROUP BY t.name ORDER BY t.name COLLATE NOCASE`,
    )
    .all(params) as { name: string; color: string | null }[];
  const companies = db
    .prepare(
      `SELECT c.name FROM company c
         LEFT JOIN employment e ON e.company_id = c.id AND e.is_current = 1
       WHERE c.deleted_at IS NULL AND ${visible("c", "company")}
       GROUP BY c.name ORDER BY count(e.id) DESC, c.name COLLATE NOCASE LIMIT ${COMPANIES_SHOWN}`,
    )
    .all(params) as { name: string }[];
  const lists = db
    .prepare(
      `SELECT DISTINCT l.name FROM list l
       WHERE l.deleted_at IS NULL AND (l.owner_user_id = @userId OR ${visible("l", "list")})
       ORDER BY l.name COLLATE NOCASE`,
    )
    .all(params) as { name: string }[];
  const roles = db
    .prepare(
      `WITH seen AS (${people})
       SELECT e.title AS name, count(DISTINCT e.person_id) AS count FROM employment e JOIN seen ON seen.id = e.person_id
       WHERE e.is_current = 1 AND e.title IS NOT NULL AND trim(e.title) <> ''
       GROUP BY e.title ORDER BY count DESC, e.title COLLATE NOCASE LIMIT ${COUNTED_SHOWN}`,
    )
    .all(params) as { name: string; count: number }[];
  const locations = db
    .prepare(
      `WITH seen AS (${people})
       SELECT location AS name, count(*) AS count FROM seen
       WHERE location IS NOT NULL AND trim(location) <> ''
       GROUP BY location ORDER BY count DESC, location COLLATE NOCASE LIMIT ${COUNTED_SHOWN}`,
    )
    .all(params) as { name: string; count: number }[];
  return { tags, companies, lists, roles, locations };
}
