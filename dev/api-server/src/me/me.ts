import type { Db } from "../db/db";
import { inAccounts, personAccess, userAccountsJson, visiblePeople, type Who } from "../access";

// The user's own person record: which card stands for them, and which cards may be them.

const SETTING = "self_person_id";

/**
 * SQL: some member of the team account `account` has claimed one of the cards `cards` (a
 * subquery of person ids) as their own. Such a card stands for a colleague, not a contact, so
 * the team's contact list leaves it out.
 */
export function claimedInTeamSql(account: string, cards: string): string {
  return `EXISTS (SELECT 1 FROM account ca JOIN account_member cm ON cm.account_id = ca.id
    JOIN user_setting cs ON cs.user_id = cm.user_id AND cs.name = '${SETTING}'
    WHERE ca.id = ${account} AND ca.kind = 'team' AND cs.value IN (${cards}))`;
}

/** SQL: the user_setting row `row` (an alias, or NEW or OLD in a trigger) claims a card; its value is the card. */
export const claimSettingRow = (row: string) => `${row}.name = '${SETTING}'`;

function claimedId(db: Db, who: Who): string | null {
  const row = db.prepare("SELECT value FROM user_setting WHERE user_id = ? AND name = ?").get(who.userId, SETTING) as
    { value: string } | undefined;
  // A claimed card that went to the trash or out of sight no longer counts.
  return row && visiblePeople(db, who, [row.value]).length ? row.value : null;
}

export function identity(db: Db, who: Who) {
  return { me: { personId: claimedId(db, who) } };
}

/** Visible cards holding the address the user signed up with, apart from the one already claimed. */
export function claimSuggestions(db: Db, who: Who) {
  const claimed = claimedId(db, who);
  const rows = db
    .prepare(
      `SELECT DISTINCT p.id FROM person_email e JOIN person p ON p.id = e.person_id
       WHERE pylo_email_key(e.email) = pylo_email_key((SELECT email FROM auth_user WHERE id = @user))
         AND p.deleted_at IS NULL AND p.id <> @claimed AND ${inAccounts("p", "person")}`,
    )
    .all({ user: who.userId, claimed: claimed ?? "", accounts: userAccountsJson(who) }) as { id: string }[];
  return rows.map((r) => ({ personId: r.id }));
}

export function claim(db: Db, who: Who, personId: string | null) {
  if (personId === null) {
    db.prepare("DELETE FROM user_setting WHERE user_id = ? AND name = ?").run(who.userId, SETTING);
    return { personId: null };
  }
  personAccess(db, who, personId, "change");
  db.prepare(
    `INSERT INTO user_setting (user_id, name, value) VALUES (?, ?, ?)
     ON CONFLICT (user_id, name) DO UPDATE SET value = excluded.value`,
  ).run(who.userId, SETTING, personId);
  return { personId };
}
