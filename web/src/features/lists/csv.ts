import { IMPORT_MAX_ROWS, type CustomFieldEntry, type ImportRow } from "@pylo/contract";

// Reading a CSV file for the import card: rows of cells, a guess per header cell, and the rows to send.

const UTF8 = new TextDecoder("utf-8", { fatal: true });
const LATIN1 = new TextDecoder("latin1");
// Bytes 0x80-0x9F in Windows-1252; five are undefined there and stay as they are. Mapped here
// because some engines' "windows-1252" decoder is plain Latin-1.
const WINDOWS_1252_HIGH = "€\x81‚ƒ„…†‡ˆ‰Š‹Œ\x8dŽ\x8f\x90‘’“”•–—˜™š›œ\x9džŸ";

/**
 * A file's text: UTF-8 when its bytes are valid UTF-8, else Windows-1252 (what German spreadsheet
 * programs save unless told otherwise; it includes Latin-1). Every byte has a character there, so
 * nothing is lost or replaced.
 */
export function decodeCsv(bytes: BufferSource): string {
  try {
    return UTF8.decode(bytes);
  } catch {
    return LATIN1.decode(bytes).replace(/[\x80-\x9f]/g, (c) => WINDOWS_1252_HIGH[c.charCodeAt(0) - 0x80]!);
  }
}

/**
 * The 1-based line of the first replacement character (U+FFFD), or 0. A valid UTF-8 file may carry
 * them from an earlier wrong conversion; stored, they would stand for letters nobody can recover.
 */
export function replacementLine(text: string): number {
  const at = text.indexOf("\uFFFD");
  return at < 0 ? 0 : text.slice(0, at).split("\n").length;
}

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
  const text = header.normalize("NFC").trim().toLowerCase();
  if (NAME_HEADERS.has(text)) return "name";
  if (EMAIL_HEADERS.has(text)) return "email";
  const field = importableFields(fields).find((f) => f.label.normalize("NFC").toLowerCase() === text);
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
