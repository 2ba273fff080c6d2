// One Unicode form for stored and compared text. Some systems paste decomposed text (NFD: "o" and a
// combining diaeresis for "ö"), which looks the same but never equals or contains the composed
// form. Everything a caller sends is composed (NFC) before a procedure sees it, rules compose what
// they compare, and a migration composed the rows written before.

// Printable ASCII, by far the most common text, is composed already.
const BEYOND_PRINTABLE_ASCII = /[^ -~]/;

/** The text in composed form. */
export const composed = (text: string): string => (BEYOND_PRINTABLE_ASCII.test(text) ? text.normalize("NFC") : text);

function isPlainObject(value: object): value is Record<string, unknown> {
  const proto = Object.getPrototypeOf(value) as unknown;
  return proto === Object.prototype || proto === null;
}

/** A call's input with every text in composed form; files, dates and other objects as they are. */
export function composedInput(value: unknown): unknown {
  if (typeof value === "string") return composed(value);
  if (Array.isArray(value)) return value.map(composedInput);
  if (value !== null && typeof value === "object" && isPlainObject(value)) {
    return Object.fromEntries(Object.entries(value).map(([key, v]) => [key, composedInput(v)]));
  }
  return value;
}

const TEXT_COLUMNS: [table: string, column: string][] = [
  ["person", "display_name"],
  ["person", "location"],
  ["person_email", "email"],
  ["company", "name"],
  ["company", "description"],
  ["company", "hq_city"],
  ["company", "hq_country"],
  ["employment", "title"],
  ["custom_field", "label"],
  ["custom_field_value", "value"],
  ["list", "name"],
];

const update = (table: string, column: string, or = "") =>
  `UPDATE ${or}${table} SET ${column} = pylo_nfc(${column})
   WHERE ${column} GLOB '*[^ -~]*' AND ${column} <> pylo_nfc(${column});`;

/**
 * Composes the texts that rules and searches compare. A tag whose composed name another tag of the
 * account has already keeps its form (rules compose on compare, so both match alike).
 */
export const TEXT_FORM_MIGRATION = [
  ...TEXT_COLUMNS.map(([table, column]) => update(table, column)),
  update("tag", "name", "OR IGNORE "),
].join("\n");
