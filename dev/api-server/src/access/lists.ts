import type { Db } from "../db/db";
import { inAccount, inAccounts } from "./visibility";
import { accountIds, teamOf, type Who } from "./who";
import { refusal } from "../refusal";

export interface ListRow {
  id: string;
  home_account_id: string;
  owner_user_id: string;
  name: string;
  description: string | null;
  subject_type: "person" | "company";
  kind: "static" | "dynamic";
  rule_json: string | null;
  team_visible: number;
  updated_at: number;
  materialized_at: number | null;
}

const LIST_COLUMNS = [
  "id",
  "home_account_id",
  "owner_user_id",
  "name",
  "description",
  "subject_type",
  "kind",
  "rule_json",
  "team_visible",
  "updated_at",
  "materialized_at",
];
const listColumns = (alias: string) => LIST_COLUMNS.map((c) => `${alias}.${c}`).join(", ");

export interface ListAccess {
  list: ListRow;
  /** The user owns the list: sharing, visibility, freezing and deleting are theirs. */
  isMine: boolean;
  /** The list lives in one of the user's accounts, so its members and views may be changed. */
  canChange: boolean;
  /** The list reaches the user only through a share into one of their teams: view only. */
  sharedIn: boolean;
}

/** What the user may do with a list, as the screens offer it. */
export interface ListCan {
  edit: boolean;
  delete: boolean;
  share: boolean;
  addMembers: boolean;
  removeMembers: boolean;
  changeStages: boolean;
  freeze: boolean;
}

/** A list that is not deleted, whoever may see it: callers check access themselves. */
export function listRow(db: Db, listId: string): ListRow | undefined {
  return db.prepare(`SELECT ${listColumns("l")} FROM list l WHERE l.id = ? AND l.deleted_at IS NULL`).get(listId) as
    ListRow | undefined;
}

/** The access of the user to a list they reach (at home in one of their accounts or shared into one). */
function accessOf(who: Who, list: ListRow): ListAccess {
  // Owning a list gives nothing once its home is no longer one of the user's accounts.
  const atHome = who.memberships.some((m) => m.accountId === list.home_account_id);
  return { list, isMine: atHome && list.owner_user_id === who.userId, canChange: atHome, sharedIn: !atHome };
}

export function listCan({ list, isMine, canChange }: ListAccess): ListCan {
  const members = canChange && list.kind === "static";
  return {
    edit: canChange,
    delete: isMine,
    share: isMine,
    addMembers: members,
    removeMembers: members,
    changeStages: canChange,
    freeze: isMine && list.kind === "dynamic",
  };
}

/** What the user may do with a list they reach, as the overview and the shared-in cards offer it. */
export function listCanOf(who: Who, list: ListRow): ListCan {
  return listCan(accessOf(who, list));
}

/**
 * The list if the user may do `need` with it. A list the user cannot see is reported as
 * missing, so that ids of other people's lists tell nothing.
 */
export function listAccess(db: Db, who: Who, listId: string, need: "read" | "change" | "own"): ListAccess {
  const list = db
    .prepare(
      `SELECT ${listColumns("l")} FROM list l WHERE l.id = @id AND l.deleted_at IS NULL AND ${reachableListSql("l")}`,
    )
    .get({ id: listId, accounts: accountIds(who) }) as ListRow | undefined;
  if (!list) throw refusal("list_missing");
  const access = accessOf(who, list);
  if ((need === "change" && !access.canChange) || (need === "own" && !access.isMine)) {
    throw refusal("list_read_only");
  }
  return access;
}

/** SQL true for the lists (alias) the user reaches; binds the user's accounts as @accounts. */
export function reachableListSql(alias: string): string {
  return inAccounts(alias, "list");
}

/** SQL true for lists (alias) shared into any account. */
export function listIsSharedSql(alias: string): string {
  return `EXISTS (SELECT 1 FROM record_share s WHERE s.subject_type = 'list' AND s.subject_id = ${alias}.id)`;
}

/** The user's lists of a subject with one of these names: at home in their accounts or shared in. */
export function reachableListsNamed(db: Db, who: Who, subject: "person" | "company", names: string[]): ListRow[] {
  return db
    .prepare(
      `SELECT ${listColumns("l")} FROM list l
       WHERE l.deleted_at IS NULL AND l.subject_type = @subject AND l.name IN (SELECT value FROM json_each(@names))
         AND ${reachableListSql("l")}`,
    )
    .all({ subject, names: JSON.stringify(names), accounts: accountIds(who) }) as ListRow[];
}

/**
 * SQL true for the records (alias, of the list's subject) a list shows: not deleted, and visible
 * in the list's home account (`accountSql`). The list's page, its size everywhere and its rule
 * all show this set.
 */
export function listShowsSql(subject: "person" | "company", alias: string, accountSql: string): string {
  return `${alias}.deleted_at IS NULL AND ${inAccount(alias, subject, accountSql)}`;
}

/** The number of members the list (alias) shows: the size its page, the overview and the sidebar give. */
export function listSizeSql(alias: string): string {
  const count = (subject: "person" | "company") =>
    `(SELECT count(*) FROM list_member m JOIN ${subject} x ON x.id = m.subject_id
      WHERE m.list_id = ${alias}.id AND ${listShowsSql(subject, "x", `${alias}.home_account_id`)})`;
  return `CASE ${alias}.subject_type WHEN 'person' THEN ${count("person")} ELSE ${count("company")} END`;
}

/** The users whose relationships count for a list: its owner, or every member of its team home. */
export function listUsers(db: Db, list: ListRow): string[] {
  const members = db
    .prepare(
      `SELECT m.user_id FROM account_member m JOIN account a ON a.id = m.account_id
       WHERE a.id = ? AND a.kind = 'team'`,
    )
    .all(list.home_account_id) as { user_id: string }[];
  return members.length ? members.map((m) => m.user_id) : [list.owner_user_id];
}

// ---------------------------------------------------------------- sharing lists into teams

/** The owner shares their list into one of their teams, where colleagues read it live. */
export function shareListInto(db: Db, who: Who, listId: string, targetAccountId: string): void {
  const { list } = listAccess(db, who, listId, "own");
  teamOf(who, targetAccountId);
  if (targetAccountId === list.home_account_id) {
    throw refusal("list_already_in_team");
  }
  db.prepare(
    `INSERT OR IGNORE INTO record_share (subject_type, subject_id, account_id, shared_by, shared_at)
     VALUES ('list', ?, ?, ?, ?)`,
  ).run(listId, targetAccountId, who.userId, Date.now());
}

/** The owner withdraws a share anywhere; a member of the team may take it out of their own space. */
export function withdrawListShare(db: Db, who: Who, listId: string, targetAccountId: string): void {
  const { isMine } = listAccess(db, who, listId, "read");
  if (!isMine) teamOf(who, targetAccountId);
  db.prepare("DELETE FROM record_share WHERE subject_type = 'list' AND subject_id = ? AND account_id = ?").run(
    listId,
    targetAccountId,
  );
}

/** The accounts the owner's list is shared into. */
export function listShareTargets(db: Db, who: Who, listId: string): string[] {
  listAccess(db, who, listId, "own");
  return (
    db
      .prepare("SELECT account_id FROM record_share WHERE subject_type = 'list' AND subject_id = ? ORDER BY shared_at")
      .all(listId) as { account_id: string }[]
  ).map((r) => r.account_id);
}

export interface ShareTarget {
  accountId: string;
  name: string;
  members: { userId: string; name: string }[];
}

/** The team accounts each list is shared into, with the colleagues who see it there. */
export function listShareAudiences(db: Db, listIds: string[]): Map<string, ShareTarget[]> {
  const rows = db
    .prepare(
      `SELECT s.subject_id AS list_id, a.id AS account_id, a.name AS account_name, m.user_id, u.name AS user_name
       FROM record_share s JOIN account a ON a.id = s.account_id AND a.kind = 'team'
         LEFT JOIN account_member m ON m.account_id = a.id LEFT JOIN auth_user u ON u.id = m.user_id
       WHERE s.subject_type = 'list' AND s.subject_id IN (SELECT value FROM json_each(?))
       ORDER BY s.shared_at, a.name, u.name`,
    )
    .all(JSON.stringify(listIds)) as {
    list_id: string;
    account_id: string;
    account_name: string;
    user_id: string | null;
    user_name: string | null;
  }[];
  const byList = new Map<string, ShareTarget[]>();
  for (const r of rows) {
    const targets = byList.get(r.list_id) ?? [];
    byList.set(r.list_id, targets);
    let target = targets.find((t) => t.accountId === r.account_id);
    if (!target) {
      target = { accountId: r.account_id, name: r.account_name, members: [] };
      targets.push(target);
    }
    if (r.user_id && r.user_name) target.members.push({ userId: r.user_id, name: r.user_name });
  }
  return byList;
}

export interface SharedInRow extends ListRow {
  team_name: string;
  shared_by_name: string;
}

/** Lists of other accounts shared into one of the user's teams, with the team and who shared them. */
export function listsSharedIn(db: Db, who: Who): SharedInRow[] {
  return db
    .prepare(
      `SELECT ${listColumns("l")}, a.name AS team_name, coalesce(u.name, '') AS shared_by_name
       FROM record_share s JOIN list l ON l.id = s.subject_id JOIN account a ON a.id = s.account_id
         LEFT JOIN auth_user u ON u.id = s.shared_by
       WHERE s.subject_type = 'list' AND s.account_id IN (SELECT value FROM json_each(@accounts))
         AND l.deleted_at IS NULL AND l.home_account_id NOT IN (SELECT value FROM json_each(@accounts))
       ORDER BY l.updated_at DESC, l.name`,
    )
    .all({ accounts: accountIds(who) }) as SharedInRow[];
}

/** Where a list shared into the user's space comes from: its home account and who shared it. */
export function sharedFrom(db: Db, who: Who, list: ListRow) {
  const row = db
    .prepare(
      `SELECT a.name AS account_name, coalesce(u.name, '') AS shared_by FROM account a
       LEFT JOIN record_share s ON s.subject_type = 'list' AND s.subject_id = @listId
         AND s.account_id IN (SELECT value FROM json_each(@accounts))
       LEFT JOIN auth_user u ON u.id = s.shared_by
       WHERE a.id = @home`,
    )
    .get({ listId: list.id, home: list.home_account_id, accounts: accountIds(who) }) as {
    account_name: string;
    shared_by: string;
  };
  return { fromAccountName: row.account_name, sharedByName: row.shared_by };
}
