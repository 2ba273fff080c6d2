import { ORPCError } from "@orpc/server";
import type { CustomFieldEntry, SubjectType } from "@pylo/contract";
import type { Db } from "../db";
import { listAccess, personalAccount, visibleCompanyIds, visiblePeople, type Who } from "./access";
import { customFieldRows, type CustomFieldRow } from "./rules";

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
function storedValue(row: CustomFieldRow, value: Value): string | number | null {
  const bad = (message: string) => new ORPCError("BAD_REQUEST", { message });
  if (value === null) return null;
  const options = new Set(optionsOf(row).map((o) => o.id));
  switch (row.data_type) {
    case "number":
      // NaN and infinities would be stored as nothing at all; they are refused instead.
      if (typeof value !== "number" || !Number.isFinite(value)) throw bad(`„${row.label}“ braucht eine Zahl.`);
      return value;
    case "date":
      if (typeof value !== "string" || !/^\d{4}-\d{2}-\d{2}/.test(value) || !Number.isFinite(Date.parse(value))) {
        throw bad(`„${row.label}“ braucht ein Datum.`);
      }
      return value.slice(0, 10);
    case "select":
    case "status":
      if (typeof value !== "string" || !options.has(value)) throw bad(`„${row.label}“ hat diese Option nicht.`);
      return value;
    case "multi_select":
      if (!Array.isArray(value) || value.some((v) => !options.has(v))) {
        throw bad(`„${row.label}“ hat diese Option nicht.`);
      }
      return JSON.stringify([...new Set(value)]);
    case "text":
      if (typeof value !== "string" && typeof value !== "number") throw bad(`„${row.label}“ braucht einen Text.`);
      return String(value).trim().slice(0, 2000) || null;
  }
}

export function setValueMany(
  db: Db,
  who: Who,
  input: { fieldId: string; subjectIds: string[]; listId?: string; value: Value },
) {
  const row = db
    .prepare(
      `SELECT id, account_id, subject_type, scope, list_id, key, label, data_type, options_json, archived_at
       FROM custom_field WHERE id = ?`,
    )
    .get(input.fieldId) as (CustomFieldRow & { account_id: string; subject_type: SubjectType }) | undefined;
  if (!row || !who.memberships.some((m) => m.accountId === row.account_id)) {
    throw new ORPCError("NOT_FOUND", { message: "Dieses Attribut gibt es nicht." });
  }
  if (row.archived_at !== null) throw new ORPCError("BAD_REQUEST", { message: "Das Attribut ist archiviert." });
  let listId = "";
  if (row.scope === "list") {
    if (!input.listId || input.listId !== row.list_id) {
      throw new ORPCError("BAD_REQUEST", { message: "Dieses Attribut gilt nur in seiner Liste." });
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
