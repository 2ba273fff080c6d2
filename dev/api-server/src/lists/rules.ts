import type { BuiltinFieldKey, FieldDataType, FieldRef, FilterCondition, FilterGroup, FilterOp } from "@pylo/contract";
import { isCalendarDay, isGroup, RULE_MAX_DEPTH, RULE_MAX_NODES } from "@pylo/contract";
import type { Db } from "../db/db";
import { listShowsSql } from "../access";
import { composed } from "../db/text-form";
import { refusal } from "../refusal";

// The rule engine: a filter tree over people or companies, turned into one SQL condition with
// bound parameters. Smart Lists, the rule preview, list filters and materialisation all use it.

export type SubjectType = "person" | "company";

/** Whose records a rule sees and whose relationships (score, last contact) count. */
export interface RuleContext {
  accountId: string;
  userIds: string[];
  /** A team whose linked cards stand for one person: their scores and contacts count together. */
  linkedIn?: string;
}

/** Collects bound parameters under generated names; values never enter the SQL text. */
export class Params {
  readonly values: Record<string, unknown> = {};
  private next = 0;
  bind(value: unknown): string {
    const name = `r${this.next++}`;
    this.values[name] = value;
    return `@${name}`;
  }
}

interface FieldSql {
  key: string;
  label: string;
  dataType: FieldDataType;
  operators: FilterOp[];
  /** One value per record (NULL when unset) ... */
  scalar?: (alias: string, p: Params) => string;
  /** ... or a SELECT of the record's values in a column named v. */
  values?: (alias: string, p: Params) => string;
  custom?: CustomFieldRow;
}

export interface CustomFieldRow {
  id: string;
  scope: "record" | "list";
  list_id: string | null;
  key: string;
  label: string;
  data_type: "text" | "number" | "date" | "select" | "multi_select" | "status";
  options_json: string;
  archived_at: number | null;
}

const DAY = 86_400_000;

const TEXT_OPS: FilterOp[] = ["eq", "ne", "contains", "in", "not_in", "is_set", "not_set"];
const NUMBER_OPS: FilterOp[] = ["eq", "ne", "gte", "lte", "is_set", "not_set"];
const DATE_OPS: FilterOp[] = ["older_than_days", "newer_than_days", "is_set", "not_set"];
const OPTION_OPS: FilterOp[] = ["in", "not_in", "is_set", "not_set"];
const PLACE_OPS: FilterOp[] = ["eq", "ne", "contains", "in", "not_in", "within_km", "is_set", "not_set"];

const users = (p: Params, ctx: RuleContext) => `(SELECT value FROM json_each(${p.bind(JSON.stringify(ctx.userIds))}))`;

/** The cards whose relationships count for the record `a`. */
const cardsOf = (a: string, p: Params, ctx: RuleContext) =>
  ctx.linkedIn === undefined
    ? `(${a}.id)`
    : `(SELECT pl.person_id FROM person_link pl WHERE pl.account_id = ${p.bind(ctx.linkedIn)}
        AND pl.primary_person_id = ${a}.id UNION SELECT ${a}.id)`;

/** A built-in field: clients name it by its key, in their own language. */
type BuiltinField = FieldSql & { key: BuiltinFieldKey };

function personFields(ctx: RuleContext): BuiltinField[] {
  return [
    {
      key: "name",
      label: "Name",
      dataType: "text",
      operators: ["contains", "eq", "ne"],
      scalar: (a) => `${a}.display_name`,
    },
    {
      key: "email",
      label: "E-Mail",
      dataType: "text",
      operators: ["contains", "eq", "ne", "is_set", "not_set"],
      values: (a) => `SELECT email AS v FROM person_email WHERE person_id = ${a}.id`,
    },
    {
      key: "company",
      label: "Firma",
      dataType: "text",
      operators: TEXT_OPS,
      values: (a) => `SELECT c.name AS v FROM employment em JOIN company c ON c.id = em.company_id
        WHERE em.person_id = ${a}.id AND em.is_current = 1 AND c.deleted_at IS NULL`,
    },
    {
      key: "role",
      label: "Rolle",
      dataType: "text",
      operators: TEXT_OPS,
      values: (a) => `SELECT title AS v FROM employment WHERE person_id = ${a}.id AND is_current = 1`,
    },
    {
      key: "tag",
      label: "Tag",
      dataType: "tag",
      operators: OPTION_OPS,
      values: (a) =>
        `SELECT t.name AS v FROM person_tag pt JOIN tag t ON t.id = pt.tag_id WHERE pt.person_id = ${a}.id`,
    },
    { key: "location", label: "Ort", dataType: "place", operators: PLACE_OPS, scalar: (a) => `${a}.location` },
    {
      key: "score",
      label: "Beziehung",
      dataType: "number",
      operators: NUMBER_OPS,
      scalar: (a, p) => `(SELECT max(r.score) FROM relationship r WHERE r.person_id IN ${cardsOf(a, p, ctx)}
        AND r.user_id IN ${users(p, ctx)})`,
    },
    {
      key: "last_contact",
      label: "Letzter Kontakt",
      dataType: "date",
      operators: DATE_OPS,
      scalar: (a, p) => `(SELECT max(i.occurred_at) FROM interaction i WHERE i.person_id IN ${cardsOf(a, p, ctx)}
        AND i.user_id IN ${users(p, ctx)})`,
    },
    { key: "created_at", label: "Angelegt", dataType: "date", operators: DATE_OPS, scalar: (a) => `${a}.created_at` },
  ];
}

function companyFields(): BuiltinField[] {
  return [
    { key: "name", label: "Name", dataType: "text", operators: ["contains", "eq", "ne"], scalar: (a) => `${a}.name` },
    // The facets of the list screens filter companies by name and tag as they do people.
    { key: "company", label: "Firma", dataType: "text", operators: TEXT_OPS, scalar: (a) => `${a}.name` },
    {
      key: "tag",
      label: "Tag",
      dataType: "tag",
      operators: OPTION_OPS,
      // Companies carry no tags of their own: they have those of the people working there now.
      values: (a) => `SELECT t.name AS v FROM employment em JOIN person_tag pt ON pt.person_id = em.person_id
        JOIN tag t ON t.id = pt.tag_id WHERE em.company_id = ${a}.id AND em.is_current = 1`,
    },
    { key: "website", label: "Website", dataType: "text", operators: TEXT_OPS, scalar: (a) => `${a}.website` },
    {
      key: "description",
      label: "Beschreibung",
      dataType: "text",
      operators: ["contains", "is_set", "not_set"],
      scalar: (a) => `${a}.description`,
    },
    { key: "hq_city", label: "Stadt", dataType: "place", operators: PLACE_OPS, scalar: (a) => `${a}.hq_city` },
    { key: "hq_country", label: "Land", dataType: "text", operators: TEXT_OPS, scalar: (a) => `${a}.hq_country` },
    {
      key: "people_count",
      label: "Personen",
      dataType: "number",
      operators: NUMBER_OPS,
      scalar: (a) => `(SELECT count(DISTINCT em.person_id) FROM employment em JOIN person pp ON pp.id = em.person_id
        WHERE em.company_id = ${a}.id AND em.is_current = 1 AND pp.deleted_at IS NULL)`,
    },
    { key: "created_at", label: "Angelegt", dataType: "date", operators: DATE_OPS, scalar: (a) => `${a}.created_at` },
  ];
}

const CUSTOM_OPS: Record<CustomFieldRow["data_type"], FilterOp[]> = {
  text: TEXT_OPS,
  number: NUMBER_OPS,
  date: ["eq", "ne", "gte", "lte", "older_than_days", "newer_than_days", "is_set", "not_set"],
  select: OPTION_OPS,
  status: OPTION_OPS,
  multi_select: OPTION_OPS,
};

function customField(row: CustomFieldRow): FieldSql {
  // A list-scoped attribute holds values per list; a record-scoped one under the empty list id.
  const listId = row.scope === "list" ? row.list_id : "";
  return {
    key: `custom.${row.id}`,
    label: row.label,
    dataType: row.data_type,
    operators: CUSTOM_OPS[row.data_type],
    custom: row,
    values: (a, p) => {
      const from =
        row.data_type === "multi_select"
          ? "SELECT j.value AS v FROM custom_field_value cv, json_each(cv.value) j"
          : "SELECT cv.value AS v FROM custom_field_value cv";
      return `${from} WHERE cv.field_id = ${p.bind(row.id)} AND cv.subject_id = ${a}.id
        AND cv.list_id = ${p.bind(listId)}`;
    },
  };
}

/** The custom attributes a list of this subject can use: the account's own and this list's. */
export function customFieldRows(db: Db, subject: SubjectType, accountId: string, listId?: string): CustomFieldRow[] {
  return db
    .prepare(
      `SELECT id, scope, list_id, key, label, data_type, options_json, archived_at FROM custom_field
       WHERE account_id = @accountId AND subject_type = @subject
         AND (scope = 'record' OR list_id = @listId)
       ORDER BY created_at, label`,
    )
    .all({ accountId, subject, listId: listId ?? null }) as CustomFieldRow[];
}

export interface FieldCatalogue {
  fields: FieldSql[];
  byKey: Map<string, FieldSql>;
}

export function fieldCatalogue(db: Db, subject: SubjectType, ctx: RuleContext, listId?: string): FieldCatalogue {
  registerRuleFunctions(db);
  const builtin = subject === "person" ? personFields(ctx) : companyFields();
  const fields = [...builtin, ...customFieldRows(db, subject, ctx.accountId, listId).map(customField)];
  return { fields, byKey: new Map(fields.map((f) => [f.key, f])) };
}

// ---------------------------------------------------------------- functions the SQL calls

const registered = new WeakSet<Db>();

/** Unicode lower-casing in composed form; SQLite's own lower() folds ASCII only. */
export function registerRuleFunctions(db: Db): void {
  if (registered.has(db)) return;
  db.function("pylo_lower", { deterministic: true }, (v: unknown) =>
    v === null || v === undefined ? null : composed(String(v)).toLocaleLowerCase("de"),
  );
  registered.add(db);
}

// Composed as well: a rule saved before its input was composed on arrival still matches.
const fold = (text: string) => composed(text).trim().toLocaleLowerCase("de");

/**
 * Lower-cases in SQL: ASCII text by SQLite itself, other text through pylo_lower. Calling into
 * JavaScript for every row would cost more than the rest of a rule.
 */
export const foldSql = (v: string) => `(CASE WHEN ${v} GLOB '*[^ -~]*' THEN pylo_lower(${v}) ELSE lower(${v}) END)`;

// ---------------------------------------------------------------- compiling

/** A field as refusals name it: clients show their own name for a built-in one. */
export const named = (field: FieldSql): FieldRef => ({ fieldKey: field.key, label: field.label });

function textValue(c: FilterCondition, field: FieldSql): string {
  if (typeof c.value === "string" && c.value.trim() !== "") return c.value;
  if (typeof c.value === "number" && Number.isFinite(c.value)) return String(c.value);
  throw refusal("rule_needs_text", { field: named(field) });
}

function numberValue(c: FilterCondition, field: FieldSql, min = -Infinity): number {
  const n = typeof c.value === "string" && c.value.trim() !== "" ? Number(c.value) : c.value;
  if (typeof n !== "number" || !Number.isFinite(n) || n < min) {
    throw refusal("rule_needs_number", { field: named(field) });
  }
  return n;
}

function listValue(c: FilterCondition, field: FieldSql): string[] {
  if (!Array.isArray(c.value) || c.value.length === 0) {
    throw refusal("rule_needs_values", { field: named(field) });
  }
  return c.value;
}

/** Lower-cased names that a place text may carry: the whole label and the city before the comma. */
function placeNamesWithin(db: Db, c: FilterCondition, field: FieldSql): string[] {
  const value = c.value;
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    throw refusal("rule_needs_place", { field: named(field) });
  }
  const radius = value.radius_km;
  if (!Number.isFinite(radius) || radius <= 0) throw refusal("rule_radius_positive");
  const center = db.prepare("SELECT lat, lng FROM place WHERE id = ?").get(value.center_place_id) as
    { lat: number; lng: number } | undefined;
  if (!center) throw refusal("rule_place_missing");
  const places = db.prepare("SELECT label, lat, lng FROM place").all() as { label: string; lat: number; lng: number }[];
  const names = new Set<string>();
  for (const place of places) {
    if (distanceKm(center, place) > radius) continue;
    names.add(fold(place.label));
    names.add(fold(place.label.split(",")[0]!));
  }
  return [...names];
}

/** Great-circle distance on a sphere of the earth's mean radius. */
export function distanceKm(a: { lat: number; lng: number }, b: { lat: number; lng: number }): number {
  const rad = Math.PI / 180;
  const dLat = (b.lat - a.lat) * rad;
  const dLng = (b.lng - a.lng) * rad;
  const h = Math.sin(dLat / 2) ** 2 + Math.cos(a.lat * rad) * Math.cos(b.lat * rad) * Math.sin(dLng / 2) ** 2;
  return 2 * 6371.0088 * Math.asin(Math.min(1, Math.sqrt(h)));
}

interface Compiler {
  db: Db;
  catalogue: FieldCatalogue;
  alias: string;
  p: Params;
  now: number;
  nodes: number;
}

/** The positive test of one value `v`; NULL values never pass. */
function predicate(k: Compiler, field: FieldSql, c: FilterCondition, v: string): string {
  const { p } = k;
  const numeric = field.dataType === "number";
  const isDate = field.dataType === "date";
  switch (c.op) {
    case "eq":
    case "ne":
      if (numeric) return `${v} = ${p.bind(numberValue(c, field))}`;
      if (isDate) return `date(${v} / 1000, 'unixepoch') = date(${p.bind(dateValue(c, field))} / 1000, 'unixepoch')`;
      return `${foldSql(v)} = ${p.bind(fold(textValue(c, field)))}`;
    case "contains":
      return `instr(${foldSql(v)}, ${p.bind(fold(textValue(c, field)))}) > 0`;
    case "gte":
      return `${v} >= ${p.bind(isDate ? dateValue(c, field) : numberValue(c, field))}`;
    case "lte":
      return `${v} <= ${p.bind(isDate ? dateValue(c, field) : numberValue(c, field))}`;
    case "older_than_days":
      return `${v} < ${p.bind(k.now - numberValue(c, field, 0) * DAY)}`;
    case "newer_than_days":
      return `${v} >= ${p.bind(k.now - numberValue(c, field, 0) * DAY)}`;
    case "in":
    case "not_in": {
      const values = listValue(c, field);
      // Option ids are matched as they are; names and texts regardless of case.
      const byId = field.dataType === "select" || field.dataType === "status" || field.dataType === "multi_select";
      const set = `(SELECT value FROM json_each(${p.bind(JSON.stringify(byId ? values : values.map(fold)))}))`;
      return byId ? `${v} IN ${set}` : `${foldSql(v)} IN ${set}`;
    }
    case "is_set":
    case "not_set":
      return `${v} IS NOT NULL AND trim(${v}) <> ''`;
    case "within_km":
      return `${foldSql(v)} IN (SELECT value FROM json_each(${p.bind(JSON.stringify(placeNamesWithin(k.db, c, field)))}))`;
  }
}

/**
 * A date value is a day written YYYY-MM-DD, read as its midnight UTC; comparisons use milliseconds.
 * Date.parse alone would take "1 2 3" and roll 30 February over into March.
 */
function dateValue(c: FilterCondition, field: FieldSql): number {
  const value = c.value;
  if (typeof value !== "string" || !/^\d{4}-\d{2}-\d{2}$/.test(value)) {
    throw refusal("rule_needs_date", { field: named(field) });
  }
  if (!isCalendarDay(value)) throw refusal("rule_date_no_such_day", { field: named(field), value });
  return Date.parse(value);
}

const NEGATED: Partial<Record<FilterOp, true>> = { ne: true, not_in: true, not_set: true };

function compileCondition(k: Compiler, c: FilterCondition): string {
  const field = k.catalogue.byKey.get(c.field);
  if (!field) throw refusal("rule_field_gone");
  if (!field.operators.includes(c.op)) throw refusal("rule_operator_mismatch", { field: named(field) });
  // Custom dates are ISO texts; turn them into milliseconds so all date tests read alike.
  const custom = field.custom;
  const wrap = (v: string) => (custom?.data_type === "date" ? `(CAST(strftime('%s', ${v}) AS INTEGER) * 1000)` : v);
  let positive: string;
  if (field.scalar) {
    const v = wrap(field.scalar(k.alias, k.p));
    positive = `coalesce((${predicate(k, field, c, v)}), 0)`;
  } else {
    positive = `EXISTS (SELECT 1 FROM (${field.values!(k.alias, k.p)}) WHERE ${predicate(k, field, c, wrap("v"))})`;
  }
  // "is not", "is none of" and "is empty" hold for records without any value, too.
  return NEGATED[c.op] ? `NOT ${positive}` : positive;
}

function compileNode(k: Compiler, node: FilterCondition | FilterGroup, depth: number): string {
  if (++k.nodes > RULE_MAX_NODES) throw refusal("rule_too_large");
  if (!isGroup(node)) return compileCondition(k, node);
  if (depth >= RULE_MAX_DEPTH) throw refusal("rule_too_deep");
  const parts = node.children.map((child) => `(${compileNode(k, child, depth + 1)})`);
  if (parts.length === 0) return "1";
  switch (node.op) {
    case "and":
      return parts.join(" AND ");
    case "or":
      return parts.join(" OR ");
    case "not":
      // None of the children may match.
      return `NOT (${parts.join(" OR ")})`;
  }
}

/** SQL of the records a rule's owner may use: those a list in the context's account shows. */
export function visibleSql(subject: SubjectType, alias: string, p: Params, ctx: RuleContext): string {
  return listShowsSql(subject, alias, p.bind(ctx.accountId));
}

/** One SQL condition over `alias` for the rule; an absent rule matches every record. */
export function ruleSql(
  db: Db,
  catalogue: FieldCatalogue,
  rule: FilterGroup | null | undefined,
  alias: string,
  p: Params,
  now = Date.now(),
): string {
  registerRuleFunctions(db);
  if (!rule) return "1";
  return compileNode({ db, catalogue, alias, p, now, nodes: 0 }, rule, 0);
}

const TABLE: Record<SubjectType, string> = { person: "person", company: "company" };

/** Ids of the visible records of the subject that the rule matches. */
export function matchingIds(db: Db, subject: SubjectType, rule: FilterGroup, ctx: RuleContext, listId?: string) {
  const p = new Params();
  const where = `${visibleSql(subject, "x", p, ctx)} AND (${ruleSql(db, fieldCatalogue(db, subject, ctx, listId), rule, "x", p)})`;
  return (db.prepare(`SELECT x.id FROM ${TABLE[subject]} x WHERE ${where}`).all(p.values) as { id: string }[]).map(
    (r) => r.id,
  );
}

/** How many visible records match, and a few of their names for the preview. */
export function previewRule(db: Db, subject: SubjectType, rule: FilterGroup, ctx: RuleContext, sampleSize = 5) {
  const p = new Params();
  const name = subject === "person" ? "display_name" : "name";
  const where = `${visibleSql(subject, "x", p, ctx)} AND (${ruleSql(db, fieldCatalogue(db, subject, ctx), rule, "x", p)})`;
  // One pass: the window count sees every match before the sample is cut.
  const rows = db
    .prepare(
      `SELECT x.${name} AS name, count(*) OVER () AS n FROM ${TABLE[subject]} x WHERE ${where}
       ORDER BY ${foldSql(`x.${name}`)}, x.id LIMIT ${sampleSize}`,
    )
    .all(p.values) as { name: string; n: number }[];
  return { count: rows[0]?.n ?? 0, sample: rows.map((r) => ({ name: r.name })) };
}
