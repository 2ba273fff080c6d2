/**
 * The keys of the fields the server builds in for rules, filters and columns. Clients name these
 * in their own language; custom attributes (keys "custom.<id>") by the label their users gave.
 */
export const BUILTIN_FIELD_KEYS = [
  "name",
  "email",
  "company",
  "role",
  "tag",
  "location",
  "score",
  "last_contact",
  "created_at",
  "website",
  "description",
  "hq_city",
  "hq_country",
  "people_count",
] as const;

export type BuiltinFieldKey = (typeof BUILTIN_FIELD_KEYS)[number];

export const isBuiltinFieldKey = (key: string): key is BuiltinFieldKey =>
  (BUILTIN_FIELD_KEYS as readonly string[]).includes(key);
