import { ORPCError } from "@orpc/server";
import type { Db } from "../db/db";
import { accountIds, type Who } from "./who";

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

const LIST_COLUMNS = `id, home_account_id, owner_user_id, name, description, subject_type, kind, rule_json,
  team_visible, updated_at, materialized_at`;

export interface ListAccess {
  list: ListRow;
  /** The user owns the list: sharing, visibility, freezing and deleting are theirs. */
  isMine: boolean;
  /** The list lives in one of the user's accounts, so its members and views may be changed. */
  canChange: boolean;
  /** The list reaches the user only through a share into one of their teams: view only. */
  sharedIn: boolean;
}

/** A list that is not deleted, whoever may see it: callers check access themselves. */
export function listRow(db: Db, listId: string): ListRow | undefined {
  return db.prepare(`SELECT ${LIST_COLUMNS} FROM list WHERE id = ? AND deleted_at IS NULL`).get(listId) as
    ListRow | undefined;
}

/**
 * The list if the user may do `need` with it. A list the user cannot see is reported as
 * missing, so that ids of other people's lists tell nothing.
 */
export function listAccess(db: Db, who: Who, listId: string, need: "read" | "change" | "own"): ListAccess {
  const list = listRow(db, listId);
  const accounts = new Set(who.memberships.map((m) => m.accountId));
  const isMine = list?.owner_user_id === who.userId;
  const atHome = !!list && (isMine || accounts.has(list.home_account_id));
  const shared =
    !!list &&
    !atHome &&
    !!db
      .prepare(
        `SELECT 1 FROM record_share WHERE subject_type = 'list' AND subject_id = ?
           AND account_id IN (SELECT value FROM json_each(?))`,
      )
      .get(list.id, accountIds(who));
  if (!list || (!atHome && !shared)) throw new ORPCError("NOT_FOUND", { message: "Diese Liste gibt es nicht." });
  const access = { list, isMine, canChange: atHome, sharedIn: !atHome };
  if ((need === "change" && !access.canChange) || (need === "own" && !isMine)) {
    throw new ORPCError("FORBIDDEN", { message: "Diese Liste darfst du nicht ändern." });
  }
  return access;
}

/** The user's lists of a subject with one of these names: own, at home in their accounts or shared in. */
export function reachableListsNamed(db: Db, who: Who, subject: "person" | "company", names: string[]): ListRow[] {
  return db
    .prepare(
      `SELECT ${LIST_COLUMNS} FROM list l
       WHERE l.deleted_at IS NULL AND l.subject_type = @subject AND l.name IN (SELECT value FROM json_each(@names))
         AND (l.owner_user_id = @userId OR l.home_account_id IN (SELECT value FROM json_each(@accounts))
           OR l.id IN (SELECT subject_id FROM record_share WHERE subject_type = 'list'
                         AND account_id IN (SELECT value FROM json_each(@accounts))))`,
    )
    .all({ subject, names: JSON.stringify(names), userId: who.userId, accounts: accountIds(who) }) as ListRow[];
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
