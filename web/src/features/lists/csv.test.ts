import { describe, expect, it } from "vitest";
import type { CustomFieldEntry } from "@pylo/contract";
import { buildImportRows, mapCsvHeader, parseCsv, type ColumnMapping } from "./csv";

describe("parseCsv", () => {
  it.each([
    [
      "commas",
      "Name,E-Mail\nAnna,a@x.de\n",
      [
        ["Name", "E-Mail"],
        ["Anna", "a@x.de"],
      ],
    ],
    [
      "semicolons when the first line has more of them, splitting only outside quotes",
      'Name;Firma\n"Berg; Anna";Nordlicht',
      [
        ["Name", "Firma"],
        ["Berg; Anna", "Nordlicht"],
      ],
    ],
    [
      "commas on a tie",
      "a;b,c\n1;2,3",
      [
        ["a;b", "c"],
        ["1;2", "3"],
      ],
    ],
    ["a leading byte-order mark", "\uFEFFName\nAnna", [["Name"], ["Anna"]]],
    [
      "CRLF counted once",
      "a,b\r\n1,2\r\n",
      [
        ["a", "b"],
        ["1", "2"],
      ],
    ],
    [
      "a lone CR",
      "a,b\r1,2",
      [
        ["a", "b"],
        ["1", "2"],
      ],
    ],
    ["a doubled quote inside quotes", 'a\n"sagt ""hallo"""', [["a"], ['sagt "hallo"']]],
    ["quotes starting mid-cell", 'a\nx"y,z"w', [["a"], ["xy,zw"]]],
    [
      "a line break inside quotes",
      'a,b\n"1\n2",3',
      [
        ["a", "b"],
        ["1\n2", "3"],
      ],
    ],
    [
      "blank rows and rows of only delimiters and spaces",
      "a,b\n\n , \n1,2\n,,",
      [
        ["a", "b"],
        ["1", "2"],
      ],
    ],
    [
      "cells untrimmed",
      "a, b \n 1 ,2",
      [
        ["a", " b "],
        [" 1 ", "2"],
      ],
    ],
    ["a last row without a line end", "a\n1", [["a"], ["1"]]],
    ["formula cells as written", "a\n'=1+2\n=SUM(A1)", [["a"], ["'=1+2"], ["=SUM(A1)"]]],
    ["nothing", "", []],
  ])("reads %s", (_reason, text, rows) => {
    expect(parseCsv(text)).toEqual(rows);
  });
});

const field = (id: string, label: string, dataType: CustomFieldEntry["dataType"] = "text"): CustomFieldEntry => ({
  id,
  scope: "list",
  key: id,
  label,
  dataType,
  options: [],
});
const fields = [field("f1", "Ticketgröße", "number"), field("f2", "Tags", "multi_select")];

describe("mapCsvHeader", () => {
  it.each([
    ["Name", "name"],
    [" Vollstaendiger Name ", "name"],
    ["FULL NAME", "name"],
    ["Kontakt", "name"],
    ["E-Mail-Adresse", "email"],
    ["e-mail-ADRESSE", "email"],
    ["Mail", "email"],
    ["TICKETGRÖSSE".replace("SS", "ß"), "field:f1"],
    ["Tags", "ignore"],
    ["Telefon", "ignore"],
    ["", "ignore"],
  ] as const)("maps %j to %s", (header, mapping) => {
    expect(mapCsvHeader(header, fields)).toBe(mapping);
  });
});

describe("building the import rows", () => {
  const header = ["Name", "Mail", "Größe", "Größe 2", "Name 2"];
  const mapping: ColumnMapping[] = ["name", "email", "field:f1", "field:f1", "name"];

  it("takes the first name and e-mail columns, skips nameless rows and lets a later filled column win", () => {
    const rows = [
      header,
      [" Anna ", " a@x.de ", "1", "2", "Zweitname"],
      ["", "b@x.de", "3", "", ""],
      ["Ben", "", "4", " ", ""],
      ["Cem"],
    ];
    expect(buildImportRows(rows, mapping)).toEqual({
      rows: [
        { name: "Anna", email: "a@x.de", values: { f1: "2" } },
        { name: "Ben", values: { f1: "4" } },
        { name: "Cem" },
      ],
      left: 0,
    });
  });

  it("sends the first 2,000 named rows and counts the rest", () => {
    const rows = [["Name"], ...Array.from({ length: 2500 }, (_, i) => [i === 3 ? "" : `P${i}`])];
    const built = buildImportRows(rows, ["name"]);
    expect([built.rows.length, built.rows.at(-1)!.name, built.left]).toEqual([2000, "P2000", 499]);
  });
});
