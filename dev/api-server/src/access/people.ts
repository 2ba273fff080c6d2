import type { PersonCan, PersonProfileCan, Refused } from "@pylo/contract";
import type { Db } from "../db/db";
import { listShowsSql, reachableListSql } from "./lists";
import { inAccounts } from "./visibility";
import { accountIds, personalAccount, teamOf, type Who } from "./who";
import { refusal } from "../refusal";

export interface VisiblePerson {
  id: string;
  home_account_id: string;
  display_name: string;
}

/**
 * The people among `ids` that the user may see: at home in one of their accounts or shared
 * into one. Ids of other people, of deleted people and unknown ids are left out.
 */
export function visiblePeople(db: Db, who: Who, ids: readonly string[]): VisiblePerson[] {
  return db
    .prepare(
      `SELECT p.id, p.home_account_id, p.display_name FROM person p
       WHERE p.id IN (SELECT value FROM json_each(@ids)) AND p.deleted_at IS NULL
         AND ${inAccounts("p", "person")}`,
    )
    .all({ ids: JSON.stringify([...new Set(ids)]), accounts: accountIds(who) }) as VisiblePerson[];
}

/** The accounts a person card is visible in: its home and every account it is shared into. */
export function audienceOf(db: Db, personId: string): Set<string> {
  const rows = db
    .prepare(
      `SELECT home_account_id AS account_id FROM person WHERE id = @id
       UNION SELECT account_id FROM record_share WHERE subject_type = 'person' AND subject_id = @id`,
    )
    .all({ id: personId }) as { account_id: string }[];
  return new Set(rows.map((r) => r.account_id));
}

/**
 * The one rule for every change that moves cards between owners or teams (merge, share, link,
 * make company): a card becomes visible in an account only where it already is, or where its
 * owner, the user, shares it into one of their own teams.
 */
function widensAudience(db: Db, who: Who, person: VisiblePerson, accounts: Iterable<string>): boolean {
  const audience = audienceOf(db, person.id);
  const own = person.home_account_id === personalAccount(who);
  for (const account of accounts) {
    if (audience.has(account)) continue;
    if (own && who.memberships.some((m) => m.accountId === account && m.kind === "team")) continue;
    return true;
  }
  return false;
}

type MergeRefusal = "merge_self" | "merge_own_only" | "merge_widens_audience";

/**
 * Why the user may not merge `drop` into `keep` (both visible to them), or undefined when they
 * may: only the user's own card is given up, and the kept card must not become visible in teams
 * that saw only the dropped one, unless the user could share it there themselves.
 */
export function mergeRefusal(db: Db, who: Who, keep: VisiblePerson, drop: VisiblePerson): MergeRefusal | undefined {
  if (keep.id === drop.id) return "merge_self";
  if (drop.home_account_id !== personalAccount(who)) return "merge_own_only";
  const dropAudience = [...audienceOf(db, drop.id)].filter((account) => account !== drop.home_account_id);
  if (widensAudience(db, who, keep, dropAudience)) {
    return "merge_widens_audience";
  }
  return undefined;
}

/** Shares the user's own cards into one of their teams; answers the cards that were not shared before. */
export function sharePeopleInto(db: Db, who: Who, people: readonly VisiblePerson[], teamAccountId: string): number {
  teamOf(who, teamAccountId);
  const mine = personalAccount(who);
  const insert = db.prepare(
    `INSERT OR IGNORE INTO record_share (subject_type, subject_id, account_id, shared_by, shared_at)
     VALUES ('person', ?, ?, ?, ?)`,
  );
  const now = Date.now();
  let added = 0;
  for (const p of people) {
    if (p.home_account_id !== mine) throw refusal("person_share_own_only");
    added += insert.run(p.id, teamAccountId, who.userId, now).changes;
  }
  return added;
}

/**
 * Adding a contact the team had once shared a colleague's card into the adder's own account,
 * where it stayed after they left the team. A card is shared into teams only; this withdraws the
 * old shares (a step of the schema's migrations).
 */
export const WITHDRAW_PERSONAL_SHARES = `DELETE FROM record_share WHERE subject_type = 'person'
    AND account_id IN (SELECT id FROM account WHERE kind = 'personal');`;

/** A merge's kept card takes over the teams the dropped card was shared into (checked by `mergeRefusal`). */
export function carryShares(db: Db, fromId: string, toId: string): void {
  db.prepare(
    `INSERT OR IGNORE INTO record_share (subject_type, subject_id, account_id, shared_by, shared_at)
     SELECT subject_type, @to, account_id, shared_by, shared_at FROM record_share
     WHERE subject_type = 'person' AND subject_id = @from`,
  ).run({ from: fromId, to: toId });
}

/** The user's own card may be everything; a card seen in a team may be edited; one seen only through a list, nothing. */
export function personCan(who: Who, person: { home_account_id: string }, level: "full" | "restricted"): PersonCan {
  const own = person.home_account_id === personalAccount(who);
  return { edit: level === "full", delete: own, share: own, merge: own };
}

/** The users who shared the card into one of the user's accounts, in the order they shared it. */
export function sharersOf(db: Db, who: Who, personId: string): string[] {
  return (
    db
      .prepare(
        `SELECT shared_by FROM record_share WHERE subject_type = 'person' AND subject_id = @id
           AND account_id IN (SELECT value FROM json_each(@accounts))
         GROUP BY shared_by ORDER BY min(shared_at), shared_by`,
      )
      .all({ id: personId, accounts: accountIds(who) }) as { shared_by: string }[]
  ).map((r) => r.shared_by);
}

export interface PersonAccess {
  person: VisiblePerson;
  /**
   * "restricted": seen only as a member of a list that reaches the user. The user then gets what
   * the list page shows of a member (name, picture, role, stations, location, tags, score, list
   * events); contact details, notes, attributes and communication stay with the card's owner.
   */
  level: "full" | "restricted";
}

export interface ListOwner {
  listId: string;
  ownerUserId: string;
}

/**
 * The lists the user can read that show this person as a member: a list shows a member only
 * while the card is visible in the list's home account, so a card hidden from the list page
 * is not reached through it.
 */
export function listsShowing(db: Db, who: Who, personId: string): ListOwner[] {
  return db
    .prepare(
      `SELECT l.id AS listId, l.owner_user_id AS ownerUserId
       FROM list_member lm JOIN list l ON l.id = lm.list_id JOIN person p ON p.id = lm.subject_id
       WHERE lm.subject_id = @id AND l.deleted_at IS NULL AND l.subject_type = 'person'
         AND ${reachableListSql("l")} AND ${listShowsSql("person", "p", "l.home_account_id")}`,
    )
    .all({ id: personId, accounts: accountIds(who) }) as ListOwner[];
}

/**
 * The person if the user may `need` it: reading also covers people who reach the user only
 * through a list that shows them; changing needs the card itself to be visible, and a card the
 * user looks at through a list is refused as such, not denied. Others are missing.
 */
export function personAccess(db: Db, who: Who, personId: string, need: "read" | "change"): PersonAccess {
  const visible = visiblePeople(db, who, [personId])[0];
  if (visible) return { person: visible, level: "full" };
  if (listsShowing(db, who, personId).length > 0) {
    if (need === "change") throw refusal("person_only_through_list");
    const person = db
      .prepare("SELECT id, home_account_id, display_name FROM person WHERE id = ?")
      .get(personId) as VisiblePerson;
    return { person, level: "restricted" };
  }
  throw refusal("person_missing");
}

/**
 * The people among `ids` the user may change, and the others with why: seen only through a
 * list ("not_owner") or not seen at all ("not_found").
 */
export function changeablePeople(
  db: Db,
  who: Who,
  ids: readonly string[],
): { people: VisiblePerson[]; refused: Refused } {
  const people = visiblePeople(db, who, ids);
  const ok = new Set(people.map((p) => p.id));
  const refused = [...new Set(ids)]
    .filter((id) => !ok.has(id))
    .map((id) => ({
      id,
      reason: listsShowing(db, who, id).length > 0 ? ("not_owner" as const) : ("not_found" as const),
    }));
  return { people, refused };
}

/** What the profile offers: what may be done with the card, and whether the user may claim it as theirs. */
export function personProfileCan(who: Who, access: PersonAccess): PersonProfileCan {
  return { ...personCan(who, access.person, access.level), claim: access.level === "full" };
}

/**
 * The one rule for the content of an interaction (an e-mail's subject, a message's text): it
 * stays with the mailbox it came from, so only the user whose interaction it is reads it.
 * Colleagues see that and when it happened, not what it said.
 */
export function interactionContent(who: Who, interactionUserId: string, content: string | null): string | null {
  return interactionUserId === who.userId ? content : null;
}
