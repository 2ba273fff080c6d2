import type { SearchSuggestions } from "@pylo/contract";
import type { Membership } from "../access/accounts";
import { atHomeIn, inAccounts, ofAccounts, sharedIntoAny } from "../access/visibility";
import { whileVersion } from "../db/change-cache";
import type { Db } from "../db/db";
import { suggestVersion } from "./suggest-versions";

// Suggestions for the search and filter controls, drawn from every record the user may see:
// at home in one of their accounts or shared into one.

/** Enough names to pick from; the controls also take any typed text. */
const COMPANIES_SHOWN = 100;
const COUNTED_SHOWN = 50;

interface SuggestUser {
  userId: string;
  memberships: Membership[];
}

/** Worked out over the whole network, so kept until a write touches one of the user's accounts. */
export function searchSuggest(db: Db, who: SuggestUser): SearchSuggestions {
  const accounts = who.memberships.map((m) => m.accountId);
  return whileVersion(
    db,
    `suggest:${who.userId}:${accounts.join(",")}`,
    () => suggestVersion(db, accounts),
    () => suggestions(db, who),
  );
}

function suggestions(db: Db, who: SuggestUser): SearchSuggestions {
  const params = { accounts: JSON.stringify(who.memberships.map((m) => m.accountId)), userId: who.userId };

  const tags = db
    .prepare(
      `SELECT t.name, min(t.color) AS color FROM tag t WHERE ${ofAccounts("t.account_id")}
       GROUP BY t.name ORDER BY t.name COLLATE NOCASE`,
    )
    .all(params) as { name: string; color: string | null }[];
  const companies = db
    .prepare(
      `SELECT c.name FROM company c
         LEFT JOIN employment e ON e.company_id = c.id AND e.is_current = 1
       WHERE c.deleted_at IS NULL AND ${inAccounts("c", "company")}
       GROUP BY c.name ORDER BY count(e.id) DESC, c.name COLLATE NOCASE LIMIT ${COMPANIES_SHOWN}`,
    )
    .all(params) as { name: string }[];
  const lists = db
    .prepare(
      `SELECT DISTINCT l.name FROM list l
       WHERE l.deleted_at IS NULL AND (l.owner_user_id = @userId OR ${inAccounts("l", "list")})
       ORDER BY l.name COLLATE NOCASE`,
    )
    .all(params) as { name: string }[];
  // Counted people: those at home in the user's accounts from the kept counts (a person has one
  // home), plus those shared in from elsewhere, counted here.
  const sharedIn = `SELECT p.id, p.location FROM person p WHERE p.id IN (${sharedIntoAny("person")})
      AND p.deleted_at IS NULL AND NOT ${atHomeIn("p")}`;
  const counted = (kind: string, sharedCounts: string) =>
    db
      .prepare(
        `WITH shared AS (${sharedIn}), counts AS (
           SELECT name, n FROM suggest_count WHERE kind = '${kind}' AND ${ofAccounts("account_id")}
           UNION ALL ${sharedCounts})
         SELECT name, sum(n) AS count FROM counts GROUP BY name
         ORDER BY count DESC, name COLLATE NOCASE LIMIT ${COUNTED_SHOWN}`,
      )
      .all(params) as { name: string; count: number }[];
  const roles = counted(
    "role",
    `SELECT e.title, count(DISTINCT e.person_id) FROM employment e JOIN shared ON shared.id = e.person_id
     WHERE e.is_current = 1 AND e.title IS NOT NULL AND trim(e.title) <> '' GROUP BY e.title`,
  );
  const locations = counted(
    "location",
    `SELECT location, count(*) FROM shared WHERE location IS NOT NULL AND trim(location) <> '' GROUP BY location`,
  );
  return { tags, companies, lists, roles, locations };
}
