import { randomUUID } from "node:crypto";
import { isCalendarDay, type CustomFieldEntry, type SubjectType } from "@pylo/contract";
import type { Db } from "../db/db";
import { listAccess, personalAccount, visibleCompanyIds, visiblePeople, type Who } from "../access";
import { customFieldRows, type CustomFieldRow } from "../lists/rules";
import { refusal } from "../refusal";

// Custom attributes of people and companies and their values.

interface StoredOption {
  id: string;
  label: string;
  archivedAt?: number | null;
}

const optionsOf = (row: CustomFieldRow) => JSON.parse(row.options_json) as StoredOption[];

/** The attributes of the list's home account (or the user's own) that apply to this list. */
export function listCustomFields(db: Db, who: Who, subject: SubjectType, listId?: string): CustomFieldEntry[] {
  const account = listId ? listAccess(db, who, listId, "read").list.home_account_id : personalAccount(who);
  return customFieldRows(db, subject, account, listId)
    .filter((row) => row.archived_at === null)
    .map((row) => ({
      id: row.id,
      scope: row.scope,
      key: row.key,
      label: row.label,
      dataType: row.data_type,
      options: optionsOf(row).map((o) => ({
        id: o.id,
        label: o.label,
        archivedAt: o.archivedAt ? new Date(o.archivedAt) : null,
      })),
    }));
}

type Value = string | number | string[] | null;

/** The value as it is stored, or a refusal that names what is wrong with it. */
export function storedValue(row: CustomFieldRow, value: Value): string | number | null {
  if (value === null) return null;
  const options = new Set(optionsOf(row).map((o) => o.id));
  switch (row.data_type) {
    case "number":
      // NaN and infinities would be stored as nothing at all; they are refused instead.
      if (typeof value !== "number" || !Number.isFinite(value))
        throw refusal("field_needs_number", { field: row.label });
      // Beyond the whole numbers a double holds exactly, a board's sum of them could overflow.
      if (Math.abs(value) > Number.MAX_SAFE_INTEGER) throw refusal("field_number_too_large", { field: row.label });
      return value;
    case "date":
      // Date.parse rolls 30 February over into March; only days that exist are stored, as they are.
      if (typeof value !== "string" || !isCalendarDay(value)) throw refusal("field_needs_date", { field: row.label });
      return value;
    case "select":
    case "status":
      if (typeof value !== "string" || !options.has(value)) throw refusal("field_option_unknown", { field: row.label });
      return value;
    case "multi_select":
      if (!Array.isArray(value) || value.some((v) => !options.has(v))) {
        throw refusal("field_option_unknown", { field: row.label });
      }
      return JSON.stringify([...new Set(value)]);
    case "text":
      if (typeof value !== "string" && typeof value !== "number") {
        throw refusal("field_needs_text", { field: row.label });
      }
      return String(value).trim().slice(0, 2000) || null;
  }
}

export function setValueMany(
  db: Db,
  who: Who,
  input: { fieldId: string; subjectIds: string[]; listId?: string; value: Value },
) {
  const row = accountField(db, who, input.fieldId);
  if (row.archived_at !== null) throw refusal("field_archived");
  let listId = "";
  if (row.scope === "list") {
    if (!input.listId || input.listId !== row.list_id) {
      throw refusal("field_list_only");
    }
    listAccess(db, who, input.listId, "change");
    listId = input.listId;
  }
  const value = storedValue(row, input.value);
  const ids =
    row.subject_type === "person"
      ? visiblePeople(db, who, input.subjectIds).map((p) => p.id)
      : visibleCompanyIds(db, who, input.subjectIds);
  const now = Date.now();
  const write =
    value === null
      ? db.prepare("DELETE FROM custom_field_value WHERE field_id = ? AND subject_id = ? AND list_id = ?")
      : db.prepare(
          `INSERT INTO custom_field_value (field_id, subject_id, list_id, value, updated_by, updated_at)
           VALUES (@field, @subject, @list, @value, @user, @now)
           ON CONFLICT (field_id, subject_id, list_id) DO UPDATE SET value = @value, updated_by = @user, updated_at = @now`,
        );
  return db.transaction(() => {
    let updated = 0;
    for (const subject of ids) {
      updated +=
        value === null
          ? write.run(row.id, subject, listId).changes
          : write.run({ field: row.id, subject, list: listId, value, user: who.userId, now }).changes;
    }
    return { updated };
  })();
}

// ---------------------------------------------------------------- creating and archiving

interface FieldRow extends CustomFieldRow {
  account_id: string;
  subject_type: SubjectType;
}

/** One of the user's accounts' attributes; one of a list they only read is refused, any other is as good as unknown. */
function accountField(db: Db, who: Who, id: string): FieldRow {
  const row = db
    .prepare(
      `SELECT id, account_id, subject_type, scope, list_id, key, label, data_type, options_json, archived_at
       FROM custom_field WHERE id = ?`,
    )
    .get(id) as FieldRow | undefined;
  if (row && who.memberships.some((m) => m.accountId === row.account_id)) return row;
  // A list's own attribute shows on the list's page to everyone who reads the list.
  if (row?.scope === "list" && !listAccess(db, who, row.list_id!, "read").canChange) {
    throw refusal("field_of_read_only_list");
  }
  throw refusal("field_missing");
}

/** An attribute the user may change: a list's own attribute only while they may change that list. */
function changeableField(db: Db, who: Who, id: string): FieldRow {
  const row = accountField(db, who, id);
  if (row.scope === "list") listAccess(db, who, row.list_id!, "change");
  return row;
}

/**
 * A new attribute. Named from a list page it lives in that list's account (and, scoped to the
 * list, in that list only); otherwise in the user's own account.
 */
export function createCustomField(
  db: Db,
  who: Who,
  input: {
    subjectType: SubjectType;
    scope: "record" | "list";
    listId?: string;
    key: string;
    label: string;
    dataType: CustomFieldRow["data_type"];
    options?: string[];
  },
) {
  let account = personalAccount(who);
  let listId: string | null = null;
  if (input.listId) {
    const { list } = listAccess(db, who, input.listId, "change");
    if (list.subject_type !== input.subjectType) {
      throw refusal("field_subject_mismatch");
    }
    account = list.home_account_id;
    if (input.scope === "list") listId = list.id;
  }
  const labels = input.dataType === "select" || input.dataType === "status" ? [...new Set(input.options ?? [])] : [];
  const id = randomUUID();
  db.transaction(() => {
    const taken = db
      .prepare(
        `SELECT 1 FROM custom_field WHERE account_id = ? AND subject_type = ? AND key = ? AND archived_at IS NULL
           AND (scope = 'record' OR ? IS NULL OR list_id = ?)`,
      )
      .get(account, input.subjectType, input.key, listId, listId);
    if (taken) throw refusal("field_taken", { label: input.label });
    db.prepare(
      `INSERT INTO custom_field (id, account_id, subject_type, scope, list_id, key, label, data_type, options_json,
         created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    ).run(
      id,
      account,
      input.subjectType,
      input.scope,
      listId,
      input.key,
      input.label,
      input.dataType,
      JSON.stringify(labels.map((label) => ({ id: randomUUID(), label }))),
      who.userId,
      Date.now(),
    );
  })();
  return { id, label: input.label };
}

/** One value of one record; a record the user cannot see is refused. */
export function setValue(
  db: Db,
  who: Who,
  input: { fieldId: string; subjectId: string; listId?: string; value: Value },
) {
  const { updated } = setValueMany(db, who, { ...input, subjectIds: [input.subjectId] });
  if (updated === 0 && input.value !== null) {
    throw refusal("field_record_missing");
  }
  return {};
}

/** What archiving would touch: lists whose rule and views whose layout, filter or sort use it, and its values. */
export function archiveImpact(db: Db, who: Who, id: string) {
  const field = changeableField(db, who, id);
  const needle = `"custom.${field.id}"`;
  const lists = db
    .prepare(
      `SELECT id, name FROM list WHERE home_account_id = ? AND deleted_at IS NULL AND instr(rule_json, ?) > 0
       ORDER BY name`,
    )
    .all(field.account_id, needle) as { id: string; name: string }[];
  const views = db
    .prepare(
      `SELECT v.id, v.name FROM list_view v JOIN list l ON l.id = v.list_id
       WHERE l.home_account_id = @account AND l.deleted_at IS NULL AND (v.owner_user_id = @user OR v.team_visible = 1)
         AND (instr(v.layout_json, @needle) > 0 OR instr(v.extra_filter_json, @needle) > 0
           OR instr(v.sort_json, @needle) > 0)
       ORDER BY v.name`,
    )
    .all({ account: field.account_id, user: who.userId, needle }) as { id: string; name: string }[];
  const { n } = db.prepare("SELECT count(*) AS n FROM custom_field_value WHERE field_id = ?").get(field.id) as {
    n: number;
  };
  return { lists, views, valueCount: n };
}

/** Hides the attribute from new use; its values stay, and rules using it keep their condition. */
export function archiveCustomField(db: Db, who: Who, id: string) {
  const field = changeableField(db, who, id);
  db.prepare("UPDATE custom_field SET archived_at = coalesce(archived_at, ?) WHERE id = ?").run(Date.now(), field.id);
  return {};
}
