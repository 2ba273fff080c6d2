import { IMPORT_MAX_ROWS, type CustomFieldEntry, type ImportRow } from "@pylo/contract";

// Reading a CSV file for the import card: rows of cells, a guess per header cell, and the rows to send.

/**
 * Rows of cell texts (untrimmed). The delimiter is ";" when the first line holds more semicolons
 * than commas, else ","; quotes may start mid-cell; CR, LF and CRLF end a row; blank rows are dropped.
 */
export function parseCsv(input: string): string[][] {
  const text = input.startsWith("\uFEFF") ? input.slice(1) : input;
  const firstBreak = text.indexOf("\n");
  const firstLine = firstBreak < 0 ? text : text.slice(0, firstBreak + 1);
  const count = (c: string) => firstLine.split(c).length - 1;
  const delimiter = count(";") > count(",") ? ";" : ",";

  const rows: string[][] = [];
  let row: string[] = [];
  let cell = "";
  let quoted = false;
  const endCell = () => {
    row.push(cell);
    cell = "";
  };
  const endRow = () => {
    endCell();
    if (row.some((c) => c.trim() !== "")) rows.push(row);
    row = [];
  };
  for (let i = 0; i < text.length; i++) {
    const ch = text[i]!;
    if (quoted) {
      if (ch !== '"') cell += ch;
      else if (text[i + 1] === '"') {
        cell += '"';
        i++;
      } else quoted = false;
    } else if (ch === '"') quoted = true;
    else if (ch === delimiter) endCell();
    else if (ch === "\n" || ch === "\r") {
      if (ch === "\r" && text[i + 1] === "\n") i++;
      endRow();
    } else cell += ch;
  }
  if (cell !== "" || row.length > 0) endRow();
  return rows;
}

/** "ignore", "name", "email" or "field:" and an attribute's id. */
export type ColumnMapping = "ignore" | "name" | "email" | `field:${string}`;

const NAME_HEADERS = new Set(["name", "vollstaendiger name", "full name", "kontakt"]);
const EMAIL_HEADERS = new Set(["e-mail", "email", "mail", "e-mail-adresse"]);

/** The attributes a column can fill: all but multi-selects. */
export const importableFields = (fields: readonly CustomFieldEntry[]) =>
  fields.filter((f) => f.dataType !== "multi_select");

export function mapCsvHeader(header: string, fields: readonly CustomFieldEntry[]): ColumnMapping {
  const text = header.trim().toLowerCase();
  if (NAME_HEADERS.has(text)) return "name";
  if (EMAIL_HEADERS.has(text)) return "email";
  const field = importableFields(fields).find((f) => f.label.toLowerCase() === text);
  return field ? `field:${field.id}` : "ignore";
}

/**
 * The rows to send, in file order: rows without a name are skipped, empty values left out, a later
 * column of the same attribute wins; at most the import limit. `left` counts the named rows beyond it.
 */
export function buildImportRows(rows: readonly string[][], mapping: readonly ColumnMapping[]) {
  const nameAt = mapping.indexOf("name");
  const emailAt = mapping.indexOf("email");
  const fieldColumns = mapping.flatMap((m, i) => (m.startsWith("field:") ? [{ i, id: m.slice(6) }] : []));
  const out: ImportRow[] = [];
  let left = 0;
  for (const cells of rows.slice(1)) {
    const name = (cells[nameAt] ?? "").trim();
    if (!name) continue;
    if (out.length === IMPORT_MAX_ROWS) {
      left++;
      continue;
    }
    const row: ImportRow = { name };
    const email = emailAt < 0 ? "" : (cells[emailAt] ?? "").trim();
    if (email) row.email = email;
    const values: Record<string, string> = {};
    for (const { i, id } of fieldColumns) {
      const value = (cells[i] ?? "").trim();
      if (value) values[id] = value;
    }
    if (Object.keys(values).length) row.values = values;
    out.push(row);
  }
  return { rows: out, left };
}
