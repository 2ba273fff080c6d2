import { useState } from "react";
import type { CustomFieldEntry } from "@pylo/contract";
import { m } from "../../messages";
import { decodeCsv, mapCsvHeader, parseCsv, replacementLine, type ColumnMapping } from "./csv";

/** Larger files are refused before they are read: far beyond what one import may carry. */
export const CSV_MAX_MB = 5;

interface Parsed {
  rows: string[][];
  mapping: ColumnMapping[];
}

/** The import card's file: read, parsed and mapped, or the reason it was not taken. */
export function useCsvFile(fields: readonly CustomFieldEntry[]) {
  const [parsed, setParsed] = useState<Parsed | null>(null);
  const [error, setError] = useState<string | null>(null);

  const take = async (file: File) => {
    if (file.size > CSV_MAX_MB * 1024 * 1024) return setError(m.csv_too_big({ size: String(CSV_MAX_MB) }));
    let text: string;
    try {
      text = decodeCsv(await file.arrayBuffer());
    } catch {
      return setError(m.csv_unreadable());
    }
    const badLine = replacementLine(text);
    if (badLine) return setError(m.csv_replacement_char({ line: String(badLine) }));
    const rows = parseCsv(text);
    if (rows.length < 2) return setError(m.csv_need_rows());
    setError(null);
    setParsed({ rows, mapping: rows[0]!.map((header) => mapCsvHeader(header, fields)) });
  };

  const setMapping = (column: number, mapping: ColumnMapping) =>
    setParsed(
      (current) => current && { ...current, mapping: current.mapping.map((m, i) => (i === column ? mapping : m)) },
    );

  return { parsed, error, setError, take, setMapping };
}
