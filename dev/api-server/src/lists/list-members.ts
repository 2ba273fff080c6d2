import type { CompanyMember, FilterGroup, ListDetail, PersonMember, SortSpec } from "@pylo/contract";
import type { Db } from "../db/db";
import {
  listAccess,
  listCan,
  personalAccount,
  listRow,
  personCan,
  sharedFrom,
  visiblePeople,
  type ListRow,
  type Who,
} from "../access";
import { createPerson } from "../identity";
import { catalogueDefinitions, listRuleContext } from "./lists";
import { fieldCatalogue, foldSql, matchingIds, named, Params, ruleSql, visibleSql, type FieldCatalogue } from "./rules";
import { refusal } from "../refusal";

// The members of one list: reading a filtered, sorted page, working out a Smart List's members
// from its rule, and the changes to membership.

/** A Smart List read after this long is worked out again from its rule first. */
export const MATERIALIZE_AFTER_MS = 60_000;

export const TABLE = { person: "person", company: "company" } as const;

/** Whether a Smart List's stored members are too old to be read without working them out again. */
export const isStale = (list: ListRow, now = Date.now()) =>
  list.kind === "dynamic" && now - (list.materialized_at ?? 0) > MATERIALIZE_AFTER_MS;

/** Works a Smart List's members out again if they are stale (by then another call may have). */
export function materializeIfStale(db: Db, listId: string): void {
  const list = listRow(db, listId);
  if (list && isStale(list)) materialize(db, listId);
}

/**
 * Brings a Smart List's stored members in line with its rule. The list is read and its rule worked
 * out under the write lock: a write of another connection committed between those reads and the
 * storing of the members would find the list already stale, and marking it fresh then would keep
 * that write out of its members until they grow old.
 */
export function materialize(db: Db, listId: string, now = Date.now()) {
  return db
    .transaction(() => {
      const list = listRow(db, listId);
      if (list?.kind !== "dynamic" || !list.rule_json) return { entered: 0, exited: 0 };
      const ctx = listRuleContext(db, list);
      const rule = JSON.parse(list.rule_json) as FilterGroup;
      const wanted = new Set(matchingIds(db, list.subject_type, rule, ctx, list.id));
      const current = new Set(
        (
          db.prepare("SELECT subject_id FROM list_member WHERE list_id = ?").all(list.id) as { subject_id: string }[]
        ).map((r) => r.subject_id),
      );
      const insert = db.prepare("INSERT INTO list_member (list_id, subject_id, added_at) VALUES (?, ?, ?)");
      const remove = db.prepare("DELETE FROM list_member WHERE list_id = ? AND subject_id = ?");
      let entered = 0;
      let exited = 0;
      for (const id of wanted) if (!current.has(id)) entered += insert.run(list.id, id, now).changes;
      for (const id of current) if (!wanted.has(id)) exited += remove.run(list.id, id).changes;
      const changed = entered + exited > 0;
      db.prepare(`UPDATE list SET materialized_at = ?${changed ? ", updated_at = ?" : ""} WHERE id = ?`).run(
        ...(changed ? [now, now, list.id] : [now, list.id]),
      );
      return { entered, exited };
    })
    .immediate();
}

/**
 * SQL true for the records of `alias` that are members of the list: a Smart List's are what its
 * rule selects now, whatever was stored at its last materialisation.
 */
export function memberSql(db: Db, list: ListRow, alias: string, p: Params): string {
  if (list.kind !== "dynamic" || !list.rule_json) {
    return `${alias}.id IN (SELECT subject_id FROM list_member WHERE list_id = ${p.bind(list.id)})`;
  }
  const ctx = listRuleContext(db, list);
  const rule = JSON.parse(list.rule_json) as FilterGroup;
  const catalogue = fieldCatalogue(db, list.subject_type, ctx, list.id);
  return `(${visibleSql(list.subject_type, alias, p, ctx)} AND (${ruleSql(db, catalogue, rule, alias, p)}))`;
}

export function materializeList(db: Db, who: Who, listId: string) {
  const { list } = listAccess(db, who, listId, "read");
  if (list.kind !== "dynamic") {
    throw refusal("list_not_smart");
  }
  return materialize(db, list.id);
}

/** Turns a Smart List into a static one holding its current members. */
export function freezeList(db: Db, who: Who, id: string) {
  const { list } = listAccess(db, who, id, "own");
  if (list.kind !== "dynamic") throw refusal("list_already_static");
  materialize(db, list.id);
  db.prepare(
    "UPDATE list SET kind = 'static', rule_json = NULL, materialized_at = NULL, updated_at = ? WHERE id = ?",
  ).run(Date.now(), id);
  const frozen = db.prepare("SELECT count(*) AS n FROM list_member WHERE list_id = ?").get(id) as { n: number };
  return { frozen: frozen.n };
}

// ---------------------------------------------------------------- reading a page

interface GetInput {
  id: string;
  limit: number;
  offset: number;
  columns?: string[];
  filter?: FilterGroup;
  sort?: SortSpec;
}

/** The order of a page of members; a field the list cannot order by is refused. */
export function orderSql(
  catalogue: FieldCatalogue,
  subject: "person" | "company",
  sort: SortSpec | undefined,
  p: Params,
) {
  const name = `${foldSql(`x.${subject === "person" ? "display_name" : "name"}`)}, x.id`;
  if (!sort) return name;
  const direction = sort.direction === "desc" ? "DESC" : "ASC";
  if (sort.field === "stage") {
    return `(SELECT st.position FROM list_stage_assignment sa JOIN list_stage st ON st.id = sa.stage_id
      WHERE sa.list_id = @listId AND sa.subject_id = x.id) ${direction} NULLS LAST, ${name}`;
  }
  const field = catalogue.byKey.get(sort.field);
  if (!field) throw refusal("list_sort_field_gone");
  if (field.dataType === "tag" || field.custom?.data_type === "multi_select") {
    throw refusal("list_sort_unavailable", { field: named(field) });
  }
  const raw = field.scalar ? field.scalar("x", p) : `(SELECT min(v) FROM (${field.values!("x", p)}))`;
  const value = field.dataType === "text" || field.dataType === "place" ? foldSql(raw) : raw;
  return `${value} ${direction} NULLS LAST, ${name}`;
}

/** A page of a list's members; a stale Smart List is brought up to date first (materializeIfStale). */
export function getList(db: Db, who: Who, input: GetInput): ListDetail {
  const access = listAccess(db, who, input.id, "read");
  const list = access.list;
  const subject = list.subject_type;
  const ctx = listRuleContext(db, list);
  const catalogue = fieldCatalogue(db, subject, ctx, list.id);
  const p = new Params();
  p.values.listId = list.id;
  // Driven from the list's members, so the cost follows the list's size, not the network's.
  const from = `list_member m JOIN ${TABLE[subject]} x ON x.id = m.subject_id`;
  const members = `m.list_id = @listId AND ${visibleSql(subject, "x", p, ctx)}`;
  const count = (where: string) =>
    (db.prepare(`SELECT count(*) AS n FROM ${from} WHERE ${where}`).get(p.values) as { n: number }).n;
  const filtered = input.filter ? `${members} AND (${ruleSql(db, catalogue, input.filter, "x", p)})` : members;
  const order = orderSql(catalogue, subject, input.sort, p);
  // The window count comes with the page in the same pass that sorts every match.
  const page = db
    .prepare(
      `SELECT x.id, count(*) OVER () AS n FROM ${from} WHERE ${filtered} ORDER BY ${order} LIMIT @limit OFFSET @offset`,
    )
    .all({ ...p.values, limit: input.limit, offset: input.offset }) as { id: string; n: number }[];
  const ids = page.map((r) => r.id);
  const filteredCount = page[0]?.n ?? count(filtered);
  const size = input.filter ? count(members) : filteredCount;
  const pin = db.prepare("SELECT 1 FROM list_pin WHERE list_id = ? AND user_id = ?").get(list.id, who.userId);
  return {
    id: list.id,
    name: list.name,
    description: list.description,
    kind: list.kind,
    subjectType: subject,
    size,
    updatedAt: new Date(list.updated_at),
    teamVisible: list.team_visible === 1,
    isMine: access.isMine,
    isPinned: !!pin,
    homeAccountId: list.home_account_id,
    shared: access.sharedIn ? sharedFrom(db, who, list) : null,
    filteredCount,
    can: listCan(access),
    fields: catalogueDefinitions(db, subject, ctx, list.id),
    members:
      subject === "person"
        ? personMembers(db, who, ctx.userIds, ids, (full) =>
            customColumns(db, catalogue, list.id, ids, full, input.columns),
          )
        : companyMembers(db, ids),
  };
}

type CustomValues = Map<string, Record<string, string | number | string[] | null>>;

/**
 * Raw values of the requested custom columns for the page's members; unknown keys are skipped.
 * Values of attributes that apply everywhere belong to the card, so members seen only through the
 * list (not in `full`) show none; the list's own attributes are the list's and show for everyone.
 */
function customColumns(
  db: Db,
  catalogue: FieldCatalogue,
  listId: string,
  ids: string[],
  full: ReadonlySet<string>,
  columns: string[] = [],
) {
  const values: CustomValues = new Map(ids.map((id) => [id, {}]));
  const read = db.prepare(
    `SELECT subject_id, value FROM custom_field_value
     WHERE field_id = ? AND list_id = ? AND subject_id IN (SELECT value FROM json_each(?))`,
  );
  for (const key of new Set(columns)) {
    const field = catalogue.byKey.get(key)?.custom;
    if (!field) continue;
    for (const id of ids) values.get(id)![key] = null;
    const rows = read.all(field.id, field.scope === "list" ? listId : "", JSON.stringify(ids)) as {
      subject_id: string;
      value: string | number | null;
    }[];
    for (const r of rows) {
      if (field.scope === "record" && !full.has(r.subject_id)) continue;
      values.get(r.subject_id)![key] =
        field.data_type === "multi_select" && typeof r.value === "string" ? (JSON.parse(r.value) as string[]) : r.value;
    }
  }
  return values;
}

function personMembers(
  db: Db,
  who: Who,
  userIds: string[],
  ids: string[],
  customOf: (full: ReadonlySet<string>) => CustomValues,
): PersonMember[] {
  if (ids.length === 0) return [];
  const params = { ids: JSON.stringify(ids), users: JSON.stringify(userIds) };
  const rows = db
    .prepare(
      `SELECT p.id, p.home_account_id, p.display_name, p.location,
         (SELECT email FROM person_email e WHERE e.person_id = p.id ORDER BY e.is_primary DESC LIMIT 1) AS email,
         (SELECT em.title FROM employment em WHERE em.person_id = p.id AND em.is_current = 1 LIMIT 1) AS role,
         (SELECT coalesce(c.name, em.company_name) FROM employment em
            LEFT JOIN company c ON c.id = em.company_id AND c.deleted_at IS NULL
            WHERE em.person_id = p.id AND em.is_current = 1 AND (c.id IS NOT NULL OR em.company_id IS NULL)
            LIMIT 1) AS company,
         (SELECT max(r.score) FROM relationship r WHERE r.person_id = p.id
            AND r.user_id IN (SELECT value FROM json_each(@users))) AS score,
         (SELECT json_array(i.occurred_at, i.kind) FROM interaction i WHERE i.person_id = p.id
            AND i.user_id IN (SELECT value FROM json_each(@users)) ORDER BY i.occurred_at DESC LIMIT 1) AS last_json,
         (SELECT json_group_array(t.name) FROM person_tag pt JOIN tag t ON t.id = pt.tag_id WHERE pt.person_id = p.id)
           AS tags_json
       FROM person p WHERE p.id IN (SELECT value FROM json_each(@ids))`,
    )
    .all(params) as {
    id: string;
    home_account_id: string;
    display_name: string;
    location: string | null;
    email: string | null;
    role: string | null;
    company: string | null;
    score: number | null;
    last_json: string | null;
    tags_json: string;
  }[];
  // Members seen only through a shared list show no contact details.
  const full = new Set(visiblePeople(db, who, ids).map((p) => p.id));
  const custom = customOf(full);
  const byId = new Map(rows.map((r) => [r.id, r]));
  return ids.map((id) => {
    const r = byId.get(id)!;
    const last = r.last_json ? (JSON.parse(r.last_json) as [number, string]) : null;
    return {
      id,
      name: r.display_name,
      role: r.role,
      secondary: full.has(id) ? r.email : null,
      company: r.company,
      location: r.location,
      score: r.score,
      lastInteractionAt: last ? new Date(last[0]) : null,
      lastInteractionKind: last ? last[1] : null,
      tags: (JSON.parse(r.tags_json) as string[]).sort((a, b) => a.localeCompare(b, "de")),
      accessLevel: full.has(id) ? "full" : "restricted",
      can: personCan(who, r, full.has(id) ? "full" : "restricted"),
      custom: custom.get(id) ?? {},
    };
  });
}

function companyMembers(db: Db, ids: string[]): CompanyMember[] {
  if (ids.length === 0) return [];
  const rows = db
    .prepare(
      `SELECT c.id, c.name, c.description, c.website, c.logo_url, c.hq_city,
         (SELECT count(DISTINCT em.person_id) FROM employment em JOIN person pp ON pp.id = em.person_id
            WHERE em.company_id = c.id AND em.is_current = 1 AND pp.deleted_at IS NULL) AS person_count
       FROM company c WHERE c.id IN (SELECT value FROM json_each(?))`,
    )
    .all(JSON.stringify(ids)) as {
    id: string;
    name: string;
    description: string | null;
    website: string | null;
    logo_url: string | null;
    hq_city: string | null;
    person_count: number;
  }[];
  const byId = new Map(rows.map((r) => [r.id, r]));
  return ids.map((id) => {
    const r = byId.get(id)!;
    return {
      id,
      name: r.name,
      description: r.description,
      website: r.website,
      logoUrl: r.logo_url,
      hqCity: r.hq_city,
      personCount: r.person_count,
    };
  });
}

// ---------------------------------------------------------------- changing membership

export function staticList(db: Db, who: Who, listId: string): ListRow {
  const { list } = listAccess(db, who, listId, "change");
  if (list.kind === "dynamic") {
    throw refusal("list_smart_fills_itself");
  }
  return list;
}

export function removeMembers(db: Db, who: Who, listId: string, subjectIds: string[]) {
  staticList(db, who, listId);
  return db.transaction(() => {
    const ids = JSON.stringify([...new Set(subjectIds)]);
    const removed = db
      .prepare("DELETE FROM list_member WHERE list_id = ? AND subject_id IN (SELECT value FROM json_each(?))")
      .run(listId, ids).changes;
    db.prepare(
      "DELETE FROM list_stage_assignment WHERE list_id = ? AND subject_id IN (SELECT value FROM json_each(?))",
    ).run(listId, ids);
    if (removed > 0) db.prepare("UPDATE list SET updated_at = ? WHERE id = ?").run(Date.now(), listId);
    return { removed };
  })();
}

/**
 * A static person list that people made from it go into: new people are the user's own cards, so
 * the list must live in the user's own account to show them.
 */
export function ownListForNewPeople(db: Db, who: Who, listId: string): ListRow {
  const list = staticList(db, who, listId);
  if (list.subject_type !== "person") {
    throw refusal("list_of_companies_no_people");
  }
  if (list.home_account_id !== personalAccount(who)) {
    throw refusal("list_would_hide_new_people");
  }
  return list;
}

/** A person into a static person list (and a stage): the own card of that address, else a new one. */
export function quickAdd(db: Db, who: Who, input: { listId: string; name: string; email?: string; stageId?: string }) {
  const list = ownListForNewPeople(db, who, input.listId);
  if (
    input.stageId &&
    !db.prepare("SELECT 1 FROM list_stage WHERE id = ? AND list_id = ?").get(input.stageId, list.id)
  ) {
    throw refusal("stage_not_in_list");
  }
  const now = Date.now();
  return db.transaction(() => {
    const person = createPerson(db, who, { displayName: input.name, email: input.email });
    db.prepare("INSERT OR IGNORE INTO list_member (list_id, subject_id, added_at) VALUES (?, ?, ?)").run(
      list.id,
      person.id,
      now,
    );
    if (input.stageId) {
      db.prepare(
        `INSERT INTO list_stage_assignment (list_id, subject_id, stage_id, entered_at) VALUES (?, ?, ?, ?)
         ON CONFLICT (list_id, subject_id) DO UPDATE SET stage_id = excluded.stage_id, entered_at = excluded.entered_at
           WHERE stage_id <> excluded.stage_id`,
      ).run(list.id, person.id, input.stageId, now);
    }
    db.prepare("UPDATE list SET updated_at = ? WHERE id = ?").run(now, list.id);
    return { name: person.displayName };
  })();
}

export function listStages(db: Db, who: Who, listId: string) {
  listAccess(db, who, listId, "read");
  const stages = db
    .prepare("SELECT id, name FROM list_stage WHERE list_id = ? ORDER BY position, created_at")
    .all(listId) as { id: string; name: string }[];
  const assignments = (
    db
      .prepare(
        `SELECT sa.subject_id, sa.stage_id FROM list_stage_assignment sa
         JOIN list_member m ON m.list_id = sa.list_id AND m.subject_id = sa.subject_id WHERE sa.list_id = ?`,
      )
      .all(listId) as { subject_id: string; stage_id: string }[]
  ).map((r) => ({ subjectId: r.subject_id, stageId: r.stage_id }));
  return { stages, assignments };
}
