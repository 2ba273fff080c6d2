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
  const endCell = () => {
    row.push(cell);
    cell = "";
  };
  const endRow = () => {
    endCell();
    if (row.some((c) => c.trim() !== "")) rows.push(row);
    row = [];
  };
  // Runs of plain characters are taken as one slice: a 2,000-row file parses within a frame.
  const sep = delimiter.charCodeAt(0);
  let i = 0;
  while (i < text.length) {
    let j = i;
    while (j < text.length) {
      const c = text.charCodeAt(j);
      if (c === QUOTE || c === sep || c === LF || c === CR) break;
      j++;
    }
    cell += text.slice(i, j);
    if (j === text.length) break;
    const c = text.charCodeAt(j);
    i = j + 1;
    if (c === QUOTE) {
      // Inside quotes up to the closing quote; a doubled one stands for itself.
      for (;;) {
        const close = text.indexOf('"', i);
        if (close < 0) {
          cell += text.slice(i);
          i = text.length;
          break;
        }
        cell += text.slice(i, close);
        i = close + 1;
        if (text.charCodeAt(i) !== QUOTE) break;
        cell += '"';
        i++;
      }
    } else if (c === sep) endCell();
    else {
      if (c === CR && text.charCodeAt(i) === LF) i++;
      endRow();
    }
  }
  if (cell !== "" || row.length > 0) endRow();
  return rows;
}

const QUOTE = 34;
const LF = 10;
const CR = 13;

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
