import { randomUUID } from "node:crypto";
import type { FilterGroup } from "@pylo/contract";
import type { Db } from "../db/db";
import { accountIds, inAccounts, listAccess, type ListRow, type Who } from "../access";
import { listRuleContext } from "./lists";
import { TABLE } from "./list-members";
import {
  fieldCatalogue,
  Params,
  registerRuleFunctions,
  ruleSql,
  visibleSql,
  type CustomFieldRow,
  type FieldCatalogue,
} from "./rules";
import { refusal } from "../refusal";

// The pipeline side of a list: its stages, moving members between them, and the figures per stage.

const DAY = 86_400_000;

/** The list's members the reader sees, narrowed by a filter: the same set its page and board show. */
export function memberScope(db: Db, list: ListRow, filter: FilterGroup | undefined) {
  const ctx = listRuleContext(db, list);
  const catalogue = fieldCatalogue(db, list.subject_type, ctx, list.id);
  const p = new Params();
  p.values.listId = list.id;
  const from = `list_member m JOIN ${TABLE[list.subject_type]} x ON x.id = m.subject_id`;
  let where = `m.list_id = @listId AND ${visibleSql(list.subject_type, "x", p, ctx)}`;
  if (filter) where += ` AND (${ruleSql(db, catalogue, filter, "x", p)})`;
  return { from, where, params: p.values, catalogue };
}

export function createStage(db: Db, who: Who, listId: string, name: string) {
  listAccess(db, who, listId, "change");
  registerRuleFunctions(db);
  db.transaction(() => {
    const taken = db
      .prepare("SELECT 1 FROM list_stage WHERE list_id = ? AND pylo_lower(name) = pylo_lower(?)")
      .get(listId, name);
    if (taken) throw refusal("stage_taken", { name });
    const { last } = db
      .prepare("SELECT coalesce(max(position), 0) AS last FROM list_stage WHERE list_id = ?")
      .get(listId) as { last: number };
    db.prepare("INSERT INTO list_stage (id, list_id, name, position, created_at) VALUES (?, ?, ?, ?, ?)").run(
      randomUUID(),
      listId,
      name,
      last + 1,
      Date.now(),
    );
  })();
  return {};
}

/** Puts a member into a stage (or none); staying in the same stage keeps the day it entered. */
export function moveToStage(db: Db, who: Who, input: { listId: string; subjectId: string; stageId: string | null }) {
  listAccess(db, who, input.listId, "change");
  const member = db
    .prepare("SELECT 1 FROM list_member WHERE list_id = ? AND subject_id = ?")
    .get(input.listId, input.subjectId);
  if (!member) throw refusal("list_entry_missing");
  if (input.stageId === null) {
    db.prepare("DELETE FROM list_stage_assignment WHERE list_id = ? AND subject_id = ?").run(
      input.listId,
      input.subjectId,
    );
    return {};
  }
  if (!db.prepare("SELECT 1 FROM list_stage WHERE id = ? AND list_id = ?").get(input.stageId, input.listId)) {
    throw refusal("stage_not_in_list");
  }
  db.prepare(
    `INSERT INTO list_stage_assignment (list_id, subject_id, stage_id, entered_at) VALUES (?, ?, ?, ?)
     ON CONFLICT (list_id, subject_id) DO UPDATE SET stage_id = excluded.stage_id, entered_at = excluded.entered_at
       WHERE stage_id <> excluded.stage_id`,
  ).run(input.listId, input.subjectId, input.stageId, Date.now());
  return {};
}

/** The number attribute a board sums; any other field is refused. */
export function numberField(catalogue: FieldCatalogue, key: string): CustomFieldRow {
  const field = catalogue.byKey.get(key)?.custom;
  if (!field || field.data_type !== "number") {
    throw refusal("board_sum_needs_number");
  }
  return field;
}

/**
 * Members added this week, and per stage the sum of a number attribute and the average days its
 * members have spent there, over the members the filter leaves (what the board shows).
 */
export function boardStats(
  db: Db,
  who: Who,
  input: { listId: string; sumField?: string; filter?: FilterGroup },
  now = Date.now(),
) {
  const { list } = listAccess(db, who, input.listId, "read");
  const scope = memberScope(db, list, input.filter);
  let sum: { fieldId: string; valueList: string } | undefined;
  if (input.sumField) {
    const field = numberField(scope.catalogue, input.sumField);
    sum = { fieldId: field.id, valueList: field.scope === "list" ? list.id : "" };
  }
  // A value of an attribute that applies everywhere belongs to the card: it counts only where the
  // reader sees the card itself, not a member seen through the list alone.
  const cardValues = sum?.valueList === "" ? inAccounts("x", list.subject_type) : "1";
  const { n: newThisWeek } = db
    .prepare("SELECT count(*) AS n FROM list_member WHERE list_id = ? AND added_at >= ?")
    .get(list.id, now - 7 * DAY) as { n: number };
  const rows = db
    .prepare(
      `SELECT sa.stage_id, sum(cv.value) AS total, avg((@now - sa.entered_at) / ${DAY}.0) AS avg_days
       FROM ${scope.from}
         JOIN list_stage_assignment sa ON sa.list_id = m.list_id AND sa.subject_id = m.subject_id
         LEFT JOIN custom_field_value cv ON cv.field_id = @sumFieldId AND cv.subject_id = m.subject_id
           AND cv.list_id = @sumValueList AND ${cardValues}
       WHERE ${scope.where} GROUP BY sa.stage_id`,
    )
    .all({
      ...scope.params,
      now,
      sumFieldId: sum?.fieldId ?? null,
      sumValueList: sum?.valueList ?? null,
      ...(cardValues === "1" ? {} : { accounts: accountIds(who) }),
    }) as {
    stage_id: string;
    total: number | null;
    avg_days: number | null;
  }[];
  const byStage = new Map(rows.map((r) => [r.stage_id, r]));
  const stages = db
    .prepare("SELECT id FROM list_stage WHERE list_id = ? ORDER BY position, created_at")
    .all(list.id) as { id: string }[];
  const stats = stages.map(({ id }) => {
    const row = byStage.get(id);
    return {
      stageId: id,
      sum: sum ? (row?.total ?? 0) : null,
      avgDays: row?.avg_days == null ? null : Math.round(row.avg_days * 10) / 10,
    };
  });
  return { newThisWeek, stats };
}
