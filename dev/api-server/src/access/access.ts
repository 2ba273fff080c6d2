import { ORPCError } from "@orpc/server";
import type { Membership } from "./accounts";
import type { Db } from "../db/db";

/** The signed-in user as the procedures see them. */
export interface Who {
  userId: string;
  memberships: Membership[];
}

/** The account whose records a read covers, and the users whose relationships count there. */
export interface ReadScope {
  accountId: string;
  kind: "mein" | "team";
  userIds: string[];
}

export function personalAccount(who: Who): string {
  const account = who.memberships.find((m) => m.kind === "personal")?.accountId;
  if (!account) throw new ORPCError("FORBIDDEN", { message: "Kein eigenes Konto gefunden." });
  return account;
}

export function teamOf(who: Who, accountId: string): Membership {
  const team = who.memberships.find((m) => m.accountId === accountId && m.kind === "team");
  if (!team) throw new ORPCError("FORBIDDEN", { message: "Du bist nicht Mitglied dieses Teams." });
  return team;
}

/**
 * SQL condition for records of `subjectType` visible in a scope's account (bound as @accountId):
 * at home there or shared into it.
 */
export function inScope(alias: string, subjectType: "person" | "company" | "legal_organisation"): string {
  return `(${alias}.home_account_id = @accountId OR ${alias}.id IN (
    SELECT subject_id FROM record_share WHERE subject_type = '${subjectType}' AND account_id = @accountId))`;
}

const accountIds = (who: Who) => JSON.stringify(who.memberships.map((m) => m.accountId));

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
         AND (p.home_account_id IN (SELECT value FROM json_each(@accounts))
           OR p.id IN (SELECT subject_id FROM record_share WHERE subject_type = 'person'
                         AND account_id IN (SELECT value FROM json_each(@accounts))))`,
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
 * owner, the user, shares it into one of their own teams. Anything else is refused.
 */
export function assertVisibleOnlyWhereAllowed(
  db: Db,
  who: Who,
  person: VisiblePerson,
  accounts: Iterable<string>,
  message: string,
): void {
  const audience = audienceOf(db, person.id);
  const own = person.home_account_id === personalAccount(who);
  for (const account of accounts) {
    if (audience.has(account)) continue;
    if (own && who.memberships.some((m) => m.accountId === account && m.kind === "team")) continue;
    throw new ORPCError("FORBIDDEN", { message });
  }
}

export function visibleCompanyIds(db: Db, who: Who, ids: readonly string[]): string[] {
  return (
    db
      .prepare(
        `SELECT c.id FROM company c
         WHERE c.id IN (SELECT value FROM json_each(@ids)) AND c.deleted_at IS NULL
           AND (c.home_account_id IN (SELECT value FROM json_each(@accounts))
             OR c.id IN (SELECT subject_id FROM record_share WHERE subject_type = 'company'
                           AND account_id IN (SELECT value FROM json_each(@accounts))))`,
      )
      .all({ ids: JSON.stringify([...new Set(ids)]), accounts: accountIds(who) }) as { id: string }[]
  ).map((r) => r.id);
}

export function userAccountsJson(who: Who): string {
  return accountIds(who);
}

export interface OwnConnection {
  id: string;
  provider: string;
  status: string;
  settings_json: string;
}

/** One of the user's own connected accounts; another user's connection is as good as unknown. */
export function ownConnection(db: Db, who: Who, id: string, provider?: string): OwnConnection {
  const row = db
    .prepare("SELECT id, provider, status, settings_json FROM connected_account WHERE id = ? AND user_id = ?")
    .get(id, who.userId) as OwnConnection | undefined;
  if (!row || (provider !== undefined && row.provider !== provider)) {
    throw new ORPCError("NOT_FOUND", { message: "Diese Verbindung gibt es nicht." });
  }
  return row;
}

/** A team the user owns; members may look but not change who belongs. */
export function ownedTeam(who: Who, accountId: string): Membership {
  const team = teamOf(who, accountId);
  if (team.role !== "owner") {
    throw new ORPCError("FORBIDDEN", { message: "Nur Eigentümer können Mitglieder einladen." });
  }
  return team;
}

export interface VisibleRecord {
  id: string;
  home_account_id: string;
  name: string;
}

// Table names by record kind; the kind never comes from a request.
const RECORD_TABLES = { company: "company", legal_organisation: "legal_organisation" } as const;

/**
 * The companies or legal organisations among `ids` that the user may see: at home in one of their
 * accounts or shared into one. Others, deleted and unknown ids are left out.
 */
export function visibleRecords(
  db: Db,
  who: Who,
  kind: keyof typeof RECORD_TABLES,
  ids: readonly string[],
): VisibleRecord[] {
  return db
    .prepare(
      `SELECT x.id, x.home_account_id, x.name FROM ${RECORD_TABLES[kind]} x
       WHERE x.id IN (SELECT value FROM json_each(@ids)) AND x.deleted_at IS NULL
         AND (x.home_account_id IN (SELECT value FROM json_each(@accounts))
           OR x.id IN (SELECT subject_id FROM record_share WHERE subject_type = @kind
                         AND account_id IN (SELECT value FROM json_each(@accounts))))`,
    )
    .all({ ids: JSON.stringify([...new Set(ids)]), accounts: accountIds(who), kind }) as VisibleRecord[];
}

/** One record the user may see, or NOT_FOUND. */
export function visibleRecord(
  db: Db,
  who: Who,
  kind: keyof typeof RECORD_TABLES,
  id: string,
  missing: string,
): VisibleRecord {
  const record = visibleRecords(db, who, kind, [id])[0];
  if (!record) throw new ORPCError("NOT_FOUND", { message: missing });
  return record;
}

/** The user's own records (at home in their personal account): only these are deleted, merged away or shared. */
export function ownRecords(who: Who, records: readonly VisibleRecord[]): VisibleRecord[] {
  const mine = personalAccount(who);
  return records.filter((r) => r.home_account_id === mine);
}

/** Records at home in one of the user's accounts, their own or a team's: only these are enriched or merged into. */
export function homeRecords(who: Who, records: readonly VisibleRecord[]): VisibleRecord[] {
  const accounts = new Set(who.memberships.map((m) => m.accountId));
  return records.filter((r) => accounts.has(r.home_account_id));
}

// ---------------------------------------------------------------- lists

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

// ---------------------------------------------------------------- one person

export interface PersonAccess {
  person: VisiblePerson;
  /** "restricted": seen only as a member of a list that reaches the user; master data only. */
  level: "full" | "restricted";
}

/**
 * The person if the user may `need` it: reading also covers people who reach the user only
 * through a list they can read; changing needs the card itself to be visible. Others are missing.
 */
export function personAccess(db: Db, who: Who, personId: string, need: "read" | "change"): PersonAccess {
  const visible = visiblePeople(db, who, [personId])[0];
  if (visible) return { person: visible, level: "full" };
  const throughList =
    need === "read"
      ? (db
          .prepare(
            `SELECT p.id, p.home_account_id, p.display_name FROM person p
             WHERE p.id = @id AND p.deleted_at IS NULL AND EXISTS (
               SELECT 1 FROM list_member lm JOIN list l ON l.id = lm.list_id
               WHERE lm.subject_id = p.id AND l.deleted_at IS NULL AND l.subject_type = 'person'
                 AND (l.home_account_id IN (SELECT value FROM json_each(@accounts))
                   OR l.id IN (SELECT subject_id FROM record_share WHERE subject_type = 'list'
                                 AND account_id IN (SELECT value FROM json_each(@accounts)))))`,
          )
          .get({ id: personId, accounts: accountIds(who) }) as VisiblePerson | undefined)
      : undefined;
  if (throughList) return { person: throughList, level: "restricted" };
  throw new ORPCError("NOT_FOUND", { message: "Diese Person gibt es nicht." });
}
