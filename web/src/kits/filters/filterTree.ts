import { isGroup, type FieldDefinition, type FilterCondition, type FilterGroup, type FilterOp } from "@pylo/contract";
import { fieldLabel, formatNumber, m } from "../../messages";

// Functions over the top level of a filter tree. Each returns a new tree and leaves its argument
// as it is; a tree with no condition left is none (undefined), never an empty group.

export type FilterTree = FilterGroup | undefined;

export const OPERATOR_TEXT: Record<FilterOp, () => string> = {
  eq: m.filter_op_eq,
  ne: m.filter_op_ne,
  contains: m.filter_op_contains,
  gte: m.filter_op_gte,
  lte: m.filter_op_lte,
  older_than_days: m.filter_op_older_than_days,
  newer_than_days: m.filter_op_newer_than_days,
  in: m.filter_op_in,
  not_in: m.filter_op_not_in,
  is_set: m.filter_op_is_set,
  not_set: m.filter_op_not_set,
  within_km: m.filter_op_within_km,
};

export function topConditions(tree: FilterTree): FilterCondition[] {
  return tree ? tree.children.filter((c): c is FilterCondition => !isGroup(c)) : [];
}

export function toFilterGroup(conditions: readonly FilterCondition[]): FilterTree {
  return conditions.length === 0 ? undefined : { op: "and", children: [...conditions] };
}

const isName = (c: FilterCondition) => c.field === "name" && c.op === "contains";
const isTag = (c: FilterCondition) => c.field === "tag" && c.op === "in";
const isCompany = (c: FilterCondition) => c.field === "company" && c.op === "eq";
const isRole = (c: FilterCondition) => c.field === "role" && c.op === "in";

const texts = (value: FilterCondition["value"]): string[] =>
  Array.isArray(value) ? value.map(String) : value === undefined || typeof value === "object" ? [] : [String(value)];
const distinct = (values: readonly string[]) => [...new Set(values)];

export function nameQueryOf(tree: FilterTree): string {
  const condition = topConditions(tree).find(isName);
  return condition && condition.value !== undefined && typeof condition.value !== "object"
    ? String(condition.value)
    : "";
}

export function withNameQuery(tree: FilterTree, text: string): FilterTree {
  const rest = topConditions(tree).filter((c) => !isName(c));
  const query = text.trim();
  return toFilterGroup(query ? [...rest, { field: "name", op: "contains", value: query }] : rest);
}

export interface Facets {
  tags: string[];
  companies: string[];
}

export function facetsOf(tree: FilterTree): Facets {
  const conditions = topConditions(tree);
  return {
    tags: conditions.filter(isTag).flatMap((c) => texts(c.value)),
    companies: conditions.filter(isCompany).flatMap((c) => texts(c.value)),
  };
}

export type FacetKind = "tag" | "company";

export function withFacets(
  tree: FilterTree,
  facets: Facets,
  kinds: readonly FacetKind[] = ["tag", "company"],
): FilterTree {
  let conditions = topConditions(tree);
  if (kinds.includes("tag")) {
    const tags = distinct(facets.tags);
    conditions = conditions.filter((c) => !isTag(c));
    if (tags.length > 0) conditions.push({ field: "tag", op: "in", value: tags });
  }
  if (kinds.includes("company")) {
    conditions = conditions.filter((c) => !isCompany(c));
    for (const company of distinct(facets.companies)) conditions.push({ field: "company", op: "eq", value: company });
  }
  return toFilterGroup(conditions);
}

export function rolesOf(tree: FilterTree): string[] {
  return topConditions(tree)
    .filter(isRole)
    .flatMap((c) => texts(c.value));
}

export function withRoles(tree: FilterTree, roles: readonly string[]): FilterTree {
  const rest = topConditions(tree).filter((c) => !isRole(c));
  const wanted = distinct(roles);
  return toFilterGroup(wanted.length > 0 ? [...rest, { field: "role", op: "in", value: wanted }] : rest);
}

/** What the deck's facets and search do not show. */
export function otherConditions(tree: FilterTree): FilterCondition[] {
  return topConditions(tree).filter((c) => !isTag(c) && !isCompany(c) && !isRole(c) && !isName(c));
}

export interface ConditionText {
  field: string;
  rest: string;
  /** The condition uses an archived attribute: it still applies, but the attribute can't be chosen anew. */
  archived: boolean;
}

export function describeCondition(fields: readonly FieldDefinition[], condition: FilterCondition): ConditionText {
  const field = fields.find((f) => f.key === condition.field);
  const operator = OPERATOR_TEXT[condition.op]();
  const { value } = condition;
  const archived = field?.archived ?? false;
  if (condition.op === "is_set" || condition.op === "not_set" || value === undefined) {
    return { field: field ? fieldLabel(field) : condition.field, rest: operator, archived };
  }
  let shown: string;
  if (condition.op === "within_km" && typeof value === "object" && !Array.isArray(value)) {
    shown = `${value.radius_km === undefined ? "?" : formatNumber(value.radius_km)} km`;
  } else {
    const label = (v: string) => field?.options?.find((o) => o.id === v)?.label ?? v;
    shown = (Array.isArray(value) ? value : [typeof value === "number" ? formatNumber(value) : String(value)])
      .map(label)
      .join(", ");
  }
  return { field: field ? fieldLabel(field) : condition.field, rest: `${operator} ${shown}`, archived };
}

/** The labels of the archived attributes that conditions anywhere in the tree use, each once. */
export function archivedFieldsIn(fields: readonly FieldDefinition[], tree: FilterTree): string[] {
  const labels = new Set<string>();
  const visit = (node: FilterCondition | FilterGroup): void => {
    if (isGroup(node)) return node.children.forEach(visit);
    const field = fields.find((f) => f.key === node.field);
    if (field?.archived) labels.add(fieldLabel(field));
  };
  if (tree) visit(tree);
  return [...labels];
}
