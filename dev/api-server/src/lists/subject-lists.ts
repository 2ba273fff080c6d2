import type { ListsForSubject, SubjectType } from "@pylo/contract";
import type { Db } from "../db/db";
import { accountIds, listShowsSql, personAccess, reachableListSql, visibleCompanyIds, type Who } from "../access";
import { displayValue } from "../people/person-profile";
import type { CustomFieldRow } from "./rules";
import { refusal } from "../refusal";

// The lists one record belongs to, with the values of each list's own attributes.

export function listsForSubject(db: Db, who: Who, subjectId: string, subjectType: SubjectType): ListsForSubject {
  if (subjectType === "person") personAccess(db, who, subjectId, "read");
  else if (!visibleCompanyIds(db, who, [subjectId]).length) {
    throw refusal("company_missing");
  }
  const lists = db
    .prepare(
      `SELECT l.id, l.name, l.kind FROM list_member lm JOIN list l ON l.id = lm.list_id
         JOIN ${subjectType === "person" ? "person" : "company"} x ON x.id = lm.subject_id
       WHERE lm.subject_id = @id AND l.subject_type = @type AND l.deleted_at IS NULL AND ${reachableListSql("l")}
         AND ${listShowsSql(subjectType, "x", "l.home_account_id")}
       ORDER BY l.name`,
    )
    .all({ id: subjectId, type: subjectType, accounts: accountIds(who) }) as {
    id: string;
    name: string;
    kind: "static" | "dynamic";
  }[];
  if (lists.length === 0) return { lists: [] };
  const fields = db
    .prepare(
      `SELECT f.id, f.scope, f.list_id, f.key, f.label, f.data_type, f.options_json, f.archived_at, v.value
       FROM custom_field f LEFT JOIN custom_field_value v
         ON v.field_id = f.id AND v.subject_id = @id AND v.list_id = f.list_id
       WHERE f.scope = 'list' AND f.archived_at IS NULL AND f.list_id IN (SELECT value FROM json_each(@lists))
       ORDER BY f.created_at, f.label`,
    )
    .all({ id: subjectId, lists: JSON.stringify(lists.map((l) => l.id)) }) as (CustomFieldRow & { value: unknown })[];
  return {
    lists: lists.map((l) => ({
      ...l,
      values: fields
        .filter((f) => f.list_id === l.id)
        .map((f) => ({ label: f.label, display: displayValue(f, f.value) })),
    })),
  };
}
