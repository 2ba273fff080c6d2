import { randomUUID } from "node:crypto";
import { ORPCError } from "@orpc/server";
import type { FieldDefinition, FilterGroup, ListSummary, SharedInList, SubjectType } from "@pylo/contract";
import type { Db } from "../db/db";
import {
  listAccess,
  listUsers,
  personalAccount,
  teamOf,
  userAccountsJson,
  visibleCompanyIds,
  visiblePeople,
  type ListRow,
  type Who,
} from "../access";
import { likePattern } from "../db/like";
import { fieldCatalogue, matchingIds, previewRule, type RuleContext } from "./rules";

/** Adds visible records to a static list the user can reach; answers how many were new. */
export function addListMembers(db: Db, who: Who, listId: string, subjectIds: string[]) {
  const list = db
    .prepare(
      `SELECT l.id, l.kind, l.subject_type FROM list l
       WHERE l.id = @listId AND l.deleted_at IS NULL
         AND (l.owner_user_id = @userId OR l.home_account_id IN (SELECT value FROM json_each(@accounts))
           OR l.id IN (SELECT subject_id FROM record_share WHERE subject_type = 'list'
                         AND account_id IN (SELECT value FROM json_each(@accounts))))`,
    )
    .get({ listId, userId: who.userId, accounts: userAccountsJson(who) }) as
    { id: string; kind: "static" | "dynamic"; subject_type: "person" | "company" } | undefined;
  if (!list) throw new ORPCError("NOT_FOUND", { message: "Diese Liste gibt es nicht." });
  if (list.kind === "dynamic") {
    throw new ORPCError("BAD_REQUEST", { message: "Eine Smart List füllt sich über ihre Regel, nicht von Hand." });
  }
  const ids =
    list.subject_type === "person"
      ? visiblePeople(db, who, subjectIds).map((p) => p.id)
      : visibleCompanyIds(db, who, subjectIds);
  const insert = db.prepare("INSERT OR IGNORE INTO list_member (list_id, subject_id, added_at) VALUES (?, ?, ?)");
  const now = Date.now();
  return db.transaction(() => {
    let added = 0;
    for (const id of ids) added += insert.run(listId, id, now).changes;
    if (added > 0) db.prepare("UPDATE list SET updated_at = ? WHERE id = ?").run(now, listId);
    return { added };
  })();
}

export const MAX_PINS = 6;

/** What a rule of a new list in the user's own account sees. */
function ownRuleContext(who: Who): RuleContext {
  return { accountId: personalAccount(who), userIds: [who.userId] };
}

export function listRuleContext(db: Db, list: ListRow): RuleContext {
  return { accountId: list.home_account_id, userIds: listUsers(db, list) };
}

// ---------------------------------------------------------------- overview

export function listLists(db: Db, who: Who, input: { search?: string; filter?: string } | undefined): ListSummary[] {
  const params: Record<string, unknown> = { userId: who.userId, accounts: userAccountsJson(who) };
  const accounts = "(SELECT value FROM json_each(@accounts))";
  // Own lists, lists whose home is one of the user's accounts, and lists shared into them.
  const where = [
    "l.deleted_at IS NULL",
    `(l.owner_user_id = @userId OR l.home_account_id IN ${accounts} OR l.id IN (
      SELECT subject_id FROM record_share WHERE subject_type = 'list' AND account_id IN ${accounts}))`,
  ];
  const filter = input?.filter ?? "all";
  if (filter === "smart") where.push("l.kind = 'dynamic'");
  if (filter === "mine") where.push("l.owner_user_id = @userId");
  if (filter === "shared") {
    where.push(
      `(l.team_visible = 1 OR EXISTS (SELECT 1 FROM record_share s WHERE s.subject_type = 'list' AND s.subject_id = l.id))`,
    );
  }
  if (input?.search?.trim()) {
    params.search = likePattern(input.search);
    where.push("(l.name LIKE @search ESCAPE '\\' OR l.description LIKE @search ESCAPE '\\')");
  }
  const rows = db
    .prepare(
      `SELECT l.id, l.name, l.description, l.kind, l.subject_type, l.team_visible, l.updated_at, l.owner_user_id,
         l.home_account_id, (SELECT count(*) FROM list_member m WHERE m.list_id = l.id) AS size,
         pin.position AS pin_position
       FROM list l LEFT JOIN list_pin pin ON pin.list_id = l.id AND pin.user_id = @userId
       WHERE ${where.join(" AND ")}
       ORDER BY l.updated_at DESC, l.name`,
    )
    .all(params) as (ListRow & { size: number; pin_position: number | null })[];
  const shares = sharesOf(
    db,
    rows.map((r) => r.id),
  );
  return rows.map((r) => {
    const teams = shares.get(r.id) ?? [];
    return {
      id: r.id,
      name: r.name,
      description: r.description,
      kind: r.kind,
      subjectType: r.subject_type,
      size: r.size,
      isPinned: r.pin_position !== null,
      pinPosition: r.pin_position,
      teamVisible: r.team_visible === 1,
      updatedAt: new Date(r.updated_at),
      isMine: r.owner_user_id === who.userId,
      homeAccountId: r.home_account_id,
      sharedTeams: teams.map((t) => ({ accountId: t.accountId, name: t.name })),
      sharedWith: [...new Set(teams.flatMap((t) => t.members.filter((m) => m.userId !== r.owner_user_id)))].map(
        (m) => m.name,
      ),
    };
  });
}

interface ShareTarget {
  accountId: string;
  name: string;
  members: { userId: string; name: string }[];
}

/** The team accounts each list is shared into, with the colleagues who see it there. */
function sharesOf(db: Db, listIds: string[]): Map<string, ShareTarget[]> {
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

/** Lists of other accounts that were shared into one of the user's teams. */
export function sharedInLists(db: Db, who: Who): SharedInList[] {
  const rows = db
    .prepare(
      `SELECT l.id, l.name, l.description, l.kind, l.subject_type, l.updated_at, a.name AS team_name,
         coalesce(u.name, '') AS shared_by_name, (SELECT count(*) FROM list_member m WHERE m.list_id = l.id) AS size
       FROM record_share s JOIN list l ON l.id = s.subject_id JOIN account a ON a.id = s.account_id
         LEFT JOIN auth_user u ON u.id = s.shared_by
       WHERE s.subject_type = 'list' AND s.account_id IN (SELECT value FROM json_each(@accounts))
         AND l.deleted_at IS NULL AND l.owner_user_id <> @userId
         AND l.home_account_id NOT IN (SELECT value FROM json_each(@accounts))
       ORDER BY l.updated_at DESC, l.name`,
    )
    .all({ accounts: userAccountsJson(who), userId: who.userId }) as (ListRow & {
    team_name: string;
    shared_by_name: string;
    size: number;
  })[];
  return rows.map((r) => ({
    id: r.id,
    name: r.name,
    description: r.description,
    kind: r.kind,
    subjectType: r.subject_type,
    size: r.size,
    updatedAt: new Date(r.updated_at),
    sharedByName: r.shared_by_name,
    teamName: r.team_name,
  }));
}

// ---------------------------------------------------------------- creating and changing

export function listFields(db: Db, who: Who, subject: SubjectType): FieldDefinition[] {
  return catalogueDefinitions(db, subject, ownRuleContext(who));
}

export function catalogueDefinitions(db: Db, subject: SubjectType, ctx: RuleContext, listId?: string) {
  return fieldCatalogue(db, subject, ctx, listId).fields.map((f): FieldDefinition => {
    const options = f.custom
      ? (JSON.parse(f.custom.options_json) as {
          id: string;
          label: string;
          color?: string;
          archivedAt?: number | null;
        }[])
      : undefined;
    return {
      key: f.key,
      label: f.label,
      dataType: f.dataType,
      operators: f.operators,
      sortable: f.dataType !== "tag" && f.custom?.data_type !== "multi_select",
      filterable: true,
      groupable: f.key === "company" || f.key === "tag",
      custom: !!f.custom,
      archived: !!f.custom?.archived_at,
      scope: f.custom?.scope ?? "record",
      fieldId: f.custom?.id ?? null,
      listId: f.custom?.list_id ?? null,
      ...(options
        ? {
            options: options.map((o, i) => ({
              id: o.id,
              label: o.label,
              color: o.color ?? null,
              position: String(i),
              archived: !!o.archivedAt,
            })),
          }
        : {}),
    };
  });
}

export function previewListRule(db: Db, who: Who, subject: SubjectType, rule: FilterGroup) {
  return previewRule(db, subject, rule, ownRuleContext(who));
}

export function createList(
  db: Db,
  who: Who,
  input: { name: string; description?: string; subjectType: SubjectType; rule?: FilterGroup; snapshot?: boolean },
) {
  const ctx = ownRuleContext(who);
  const kind: "static" | "dynamic" = input.rule && !input.snapshot ? "dynamic" : "static";
  // Evaluating first also refuses a rule the engine cannot run, before anything is stored.
  const members = input.rule ? matchingIds(db, input.subjectType, input.rule, ctx) : [];
  const id = randomUUID();
  const now = Date.now();
  db.transaction(() => {
    db.prepare(
      `INSERT INTO list (id, home_account_id, owner_user_id, name, description, subject_type, kind, rule_json,
         team_visible, created_at, updated_at, materialized_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)`,
    ).run(
      id,
      ctx.accountId,
      who.userId,
      input.name,
      input.description?.trim() || null,
      input.subjectType,
      kind,
      kind === "dynamic" ? JSON.stringify(input.rule) : null,
      now,
      now,
      kind === "dynamic" ? now : null,
    );
    const insert = db.prepare("INSERT INTO list_member (list_id, subject_id, added_at) VALUES (?, ?, ?)");
    for (const subjectId of members) insert.run(id, subjectId, now);
  })();
  return { id, name: input.name, kind };
}

export function pinList(db: Db, who: Who, listId: string) {
  listAccess(db, who, listId, "read");
  db.transaction(() => {
    const pins = db.prepare("SELECT list_id, position FROM list_pin WHERE user_id = ?").all(who.userId) as {
      list_id: string;
      position: number;
    }[];
    if (pins.some((p) => p.list_id === listId)) return;
    if (pins.length >= MAX_PINS) {
      throw new ORPCError("CONFLICT", { message: `Du kannst höchstens ${MAX_PINS} Listen anheften.` });
    }
    const position = Math.max(0, ...pins.map((p) => p.position)) + 1;
    db.prepare("INSERT INTO list_pin (list_id, user_id, position) VALUES (?, ?, ?)").run(listId, who.userId, position);
  })();
  return {};
}

export function unpinList(db: Db, who: Who, listId: string) {
  db.prepare("DELETE FROM list_pin WHERE list_id = ? AND user_id = ?").run(listId, who.userId);
  return {};
}

export function shareList(db: Db, who: Who, listId: string, targetAccountId: string) {
  const { list } = listAccess(db, who, listId, "own");
  teamOf(who, targetAccountId);
  if (targetAccountId === list.home_account_id) {
    throw new ORPCError("BAD_REQUEST", { message: "Die Liste lebt schon in diesem Team." });
  }
  db.prepare(
    `INSERT OR IGNORE INTO record_share (subject_type, subject_id, account_id, shared_by, shared_at)
     VALUES ('list', ?, ?, ?, ?)`,
  ).run(listId, targetAccountId, who.userId, Date.now());
  return {};
}

/** The owner withdraws a share anywhere; a member of the team may take it out of their own space. */
export function unshareList(db: Db, who: Who, listId: string, targetAccountId: string) {
  const { isMine } = listAccess(db, who, listId, "read");
  if (!isMine) teamOf(who, targetAccountId);
  db.prepare("DELETE FROM record_share WHERE subject_type = 'list' AND subject_id = ? AND account_id = ?").run(
    listId,
    targetAccountId,
  );
  return {};
}

export function listShares(db: Db, who: Who, listId: string) {
  listAccess(db, who, listId, "own");
  return (
    db
      .prepare("SELECT account_id FROM record_share WHERE subject_type = 'list' AND subject_id = ? ORDER BY shared_at")
      .all(listId) as { account_id: string }[]
  ).map((r) => ({ targetAccountId: r.account_id }));
}

export function removeLists(db: Db, who: Who, ids: string[]) {
  // Every list is checked before any is touched: one foreign id refuses the whole call.
  for (const id of ids) listAccess(db, who, id, "own");
  const now = Date.now();
  const remove = db.prepare("UPDATE list SET deleted_at = ? WHERE id = ? AND deleted_at IS NULL");
  return db.transaction(() => {
    let removed = 0;
    for (const id of new Set(ids)) removed += remove.run(now, id).changes;
    db.prepare("DELETE FROM list_pin WHERE list_id IN (SELECT value FROM json_each(?))").run(JSON.stringify(ids));
    return { removed };
  })();
}

export function updateList(db: Db, who: Who, input: { id: string; name: string; description: string | null }) {
  listAccess(db, who, input.id, "change");
  db.prepare("UPDATE list SET name = ?, description = ?, updated_at = ? WHERE id = ?").run(
    input.name,
    input.description?.trim() || null,
    Date.now(),
    input.id,
  );
  return {};
}

export function setListTeamVisible(db: Db, who: Who, id: string, teamVisible: boolean) {
  listAccess(db, who, id, "own");
  db.prepare("UPDATE list SET team_visible = ?, updated_at = ? WHERE id = ?").run(teamVisible ? 1 : 0, Date.now(), id);
  return { teamVisible };
}

/** A copy of the list's structure (rule, stages, the user's views) in the user's own account, without members. */
export function duplicateList(db: Db, who: Who, id: string) {
  const { list } = listAccess(db, who, id, "read");
  const copy = randomUUID();
  const name = `${list.name} (Kopie)`.slice(0, 120);
  const now = Date.now();
  db.transaction(() => {
    db.prepare(
      `INSERT INTO list (id, home_account_id, owner_user_id, name, description, subject_type, kind, rule_json,
         team_visible, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)`,
    ).run(
      copy,
      personalAccount(who),
      who.userId,
      name,
      list.description,
      list.subject_type,
      list.kind,
      list.rule_json,
      now,
      now,
    );
    const stages = db.prepare("SELECT name, position FROM list_stage WHERE list_id = ?").all(id) as {
      name: string;
      position: number;
    }[];
    const insertStage = db.prepare(
      "INSERT INTO list_stage (id, list_id, name, position, created_at) VALUES (?, ?, ?, ?, ?)",
    );
    for (const stage of stages) insertStage.run(randomUUID(), copy, stage.name, stage.position, now);
    const views = db
      .prepare(
        `SELECT name, default_layout, layout_json, extra_filter_json, sort_json FROM list_view
         WHERE list_id = ? AND (owner_user_id = ? OR team_visible = 1) ORDER BY created_at`,
      )
      .all(id, who.userId) as Record<string, string | null>[];
    const insertView = db.prepare(
      `INSERT INTO list_view (id, list_id, owner_user_id, name, default_layout, layout_json, extra_filter_json,
         sort_json, team_visible, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)`,
    );
    views.forEach((v, i) =>
      insertView.run(
        randomUUID(),
        copy,
        who.userId,
        v.name,
        v.default_layout,
        v.layout_json,
        v.extra_filter_json,
        v.sort_json,
        now + i,
        now + i,
      ),
    );
  })();
  return { id: copy, name };
}
