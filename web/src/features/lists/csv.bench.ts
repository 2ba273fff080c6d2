// What the import card does with a file before it shows the mapping grid: parse a 2,000-row,
// 12-column CSV text, guess each header's mapping and build the rows to send. A frame is 16 ms;
// figures well under it need no worker.
//
//   pnpm --filter web exec vitest bench --run src/features/lists/csv.bench.ts

import { bench, describe } from "vitest";
import type { CustomFieldEntry } from "@pylo/contract";
import { buildImportRows, mapCsvHeader, parseCsv } from "./csv";

const ROWS = 2000;
const header = [
  "Name",
  "E-Mail",
  "Firma",
  "Rolle",
  "Stadt",
  "Telefon",
  "Ticketgröße",
  "Quelle",
  "Notiz",
  "Tag",
  "Seit",
  "Stufe",
];
const lines = [header.join(";")];
for (let i = 0; i < ROWS; i++) {
  lines.push(
    [
      `Person ${i}`,
      `person.${i}@example.org`,
      `"Firma ${i % 97}; GmbH"`,
      "Einkauf",
      "Hamburg",
      `+49 40 ${100000 + i}`,
      String(25_000 * (i % 40)),
      "Messe",
      `"Sagt ""hallo"" und mehr"`,
      "Kunde",
      "04.03.2026",
      "Gespräch",
    ].join(";"),
  );
}
const text = `\uFEFF${lines.join("\r\n")}\r\n`;
const fields: CustomFieldEntry[] = [
  { id: "f1", scope: "list", key: "ticket", label: "Ticketgröße", dataType: "number", options: [] },
];

describe(`${ROWS} rows x ${header.length} columns, ${Math.round(text.length / 1024)} KiB`, () => {
  bench("parseCsv", () => {
    parseCsv(text);
  });
  bench("parse, map the headers, build the rows", () => {
    const rows = parseCsv(text);
    buildImportRows(
      rows,
      rows[0]!.map((h) => mapCsvHeader(h, fields)),
    );
  });
});
