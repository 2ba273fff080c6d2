import { randomUUID } from "node:crypto";
import type {
  AddMembersResult,
  FieldDefinition,
  FilterGroup,
  ListSummary,
  SharedInList,
  SubjectType,
} from "@pylo/contract";
import type { Db } from "../db/db";
import {
  accountIds,
  listAccess,
  listCanOf,
  listIsSharedSql,
  listShareAudiences,
  listShareTargets,
  listShowsSql,
  listSizeSql,
  listsSharedIn,
  listUsers,
  personalAccount,
  reachableListSql,
  shareListInto,
  visibleCompanyIds,
  visiblePeople,
  withdrawListShare,
  type ListRow,
  type Who,
} from "../access";
import { likePattern } from "../db/like";
import { isStale, staticList } from "./list-members";
import { fieldCatalogue, matchingIds, previewRule, type RuleContext } from "./rules";
import { refusal } from "../refusal";

/**
 * Adds records to a static list the user may change; answers how many were new, and which were not
 * added because the list would never show them (not visible where it lives) or are unknown.
 */
export function addListMembers(db: Db, who: Who, listId: string, subjectIds: string[]): AddMembersResult {
  const list = staticList(db, who, listId);
  const requested = [...new Set(subjectIds)];
  const seen = new Set(
    list.subject_type === "person"
      ? visiblePeople(db, who, requested).map((p) => p.id)
      : visibleCompanyIds(db, who, requested),
  );
  const shown = new Set(shownByList(db, list, [...seen]));
  const insert = db.prepare("INSERT OR IGNORE INTO list_member (list_id, subject_id, added_at) VALUES (?, ?, ?)");
  const now = Date.now();
  return db.transaction(() => {
    let added = 0;
    for (const id of shown) added += insert.run(listId, id, now).changes;
    if (added > 0) db.prepare("UPDATE list SET updated_at = ? WHERE id = ?").run(now, listId);
    const notAdded = requested.flatMap((id) =>
      shown.has(id) ? [] : [{ id, reason: seen.has(id) ? ("not_in_list_space" as const) : ("not_found" as const) }],
    );
    return { added, notAdded };
  })();
}

/** The records among `ids` that the list shows once they are its members. */
function shownByList(db: Db, list: ListRow, ids: readonly string[]): string[] {
  return (
    db
      .prepare(
        `SELECT x.id FROM ${list.subject_type} x WHERE x.id IN (SELECT value FROM json_each(@ids))
           AND ${listShowsSql(list.subject_type, "x", "@home")}`,
      )
      .all({ ids: JSON.stringify(ids), home: list.home_account_id }) as { id: string }[]
  ).map((r) => r.id);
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

type OverviewInput = { search?: string; filter?: string } | undefined;

/**
 * Ids of the Smart Lists of the overview whose members are older than their page allows: the
 * overview counts what their rule selects now, so they are worked out again first (a write, which
 * the caller has run off the main thread).
 */
export function staleOverviewLists(db: Db, who: Who, input: OverviewInput): string[] {
  const { select, params } = overviewQuery(db, who, input);
  return (select(false).all(params) as ListRow[]).filter((l) => isStale(l)).map((l) => l.id);
}

/** Ids of the stale Smart Lists among those shared into the user's teams (see staleOverviewLists). */
export function staleSharedInLists(db: Db, who: Who): string[] {
  return listsSharedIn(db, who)
    .filter((l) => isStale(l))
    .map((l) => l.id);
}

function overviewQuery(db: Db, who: Who, input: OverviewInput) {
  const params: Record<string, unknown> = { userId: who.userId, accounts: accountIds(who) };
  const where = ["l.deleted_at IS NULL", reachableListSql("l")];
  const filter = input?.filter ?? "all";
  if (filter === "smart") where.push("l.kind = 'dynamic'");
  if (filter === "mine") where.push("l.owner_user_id = @userId");
  if (filter === "shared") where.push(`(l.team_visible = 1 OR ${listIsSharedSql("l")})`);
  if (input?.search?.trim()) {
    params.search = likePattern(input.search);
    where.push("(l.name LIKE @search ESCAPE '\\' OR l.description LIKE @search ESCAPE '\\')");
  }
  const select = (withSize: boolean) =>
    db.prepare(
      `SELECT l.id, l.name, l.description, l.kind, l.subject_type, l.rule_json, l.team_visible, l.updated_at,
         l.owner_user_id, l.home_account_id, l.materialized_at, pin.position AS pin_position
         ${withSize ? `, ${listSizeSql("l")} AS size` : ""}
       FROM list l LEFT JOIN list_pin pin ON pin.list_id = l.id AND pin.user_id = @userId
       WHERE ${where.join(" AND ")}
       ORDER BY l.updated_at DESC, l.name`,
    );
  return { select, params };
}

export function listLists(db: Db, who: Who, input: OverviewInput): ListSummary[] {
  const { select, params } = overviewQuery(db, who, input);
  const rows = select(true).all(params) as (ListRow & { size: number; pin_position: number | null })[];
  const shares = listShareAudiences(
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
      isMine: r.owner_user_id === who.userId && who.memberships.some((m) => m.accountId === r.home_account_id),
      homeAccountId: r.home_account_id,
      sharedTeams: teams.map((t) => ({ accountId: t.accountId, name: t.name })),
      sharedWith: [...new Set(teams.flatMap((t) => t.members.filter((m) => m.userId !== r.owner_user_id)))].map(
        (m) => m.name,
      ),
      can: listCanOf(who, r),
    };
  });
}

/** Lists of other accounts that were shared into one of the user's teams. */
export function sharedInLists(db: Db, who: Who): SharedInList[] {
  const rows = listsSharedIn(db, who);
  const sizes = listSizes(
    db,
    rows.map((r) => r.id),
  );
  return rows.map((r) => ({
    id: r.id,
    name: r.name,
    description: r.description,
    kind: r.kind,
    subjectType: r.subject_type,
    size: sizes.get(r.id) ?? 0,
    updatedAt: new Date(r.updated_at),
    sharedByName: r.shared_by_name,
    teamName: r.team_name,
    can: listCanOf(who, r),
  }));
}

/** The sizes of these lists, by id: what each list's page shows. */
function listSizes(db: Db, ids: string[]): Map<string, number> {
  const rows = db
    .prepare(`SELECT l.id, ${listSizeSql("l")} AS size FROM list l WHERE l.id IN (SELECT value FROM json_each(?))`)
    .all(JSON.stringify(ids)) as { id: string; size: number }[];
  return new Map(rows.map((r) => [r.id, r.size]));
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
      throw refusal("list_pins_max", { max: MAX_PINS });
    }
    const position = Math.max(0, ...pins.map((p) => p.position)) + 1;
    db.prepare("INSERT INTO list_pin (list_id, user_id, position) VALUES (?, ?, ?)").run(listId, who.userId, position);
  })();
  return {};
}

/** Unpins a list the user has pinned, even one they no longer reach; any other id is unknown. */
export function unpinList(db: Db, who: Who, listId: string) {
  const removed = db.prepare("DELETE FROM list_pin WHERE list_id = ? AND user_id = ?").run(listId, who.userId).changes;
  if (removed === 0) listAccess(db, who, listId, "read");
  return {};
}

export function shareList(db: Db, who: Who, listId: string, targetAccountId: string) {
  shareListInto(db, who, listId, targetAccountId);
  return {};
}

export function unshareList(db: Db, who: Who, listId: string, targetAccountId: string) {
  withdrawListShare(db, who, listId, targetAccountId);
  return {};
}

export function listShares(db: Db, who: Who, listId: string) {
  return listShareTargets(db, who, listId).map((targetAccountId) => ({ targetAccountId }));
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
