import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import type { CustomFieldEntry } from "@pylo/contract";
import { buildImportRows, decodeCsv, mapCsvHeader, parseCsv, replacementLine, type ColumnMapping } from "./csv";

describe("decodeCsv", () => {
  const utf8 = (text: string) => new TextEncoder().encode(text);
  it.each([
    ["UTF-8 as it is", utf8("Name\nJörg Weiß €"), "Name\nJörg Weiß €"],
    ["UTF-8 with a byte-order mark", utf8("\uFEFFName\nZoë"), "Name\nZoë"],
    // 0x80 is € and 0x84/0x93 are quotes in Windows-1252 only: Latin-1 files read the same, these too.
    ["Windows-1252 bytes", Uint8Array.of(0x4a, 0xf6, 0x72, 0x67, 0x20, 0x80, 0x84, 0x93), "Jörg €„“"],
    // One stray byte makes the whole file Windows-1252: the UTF-8 pairs become two letters, never U+FFFD.
    ["mostly UTF-8 with one Latin-1 byte", Uint8Array.of(0xc3, 0xb6, 0x3b, 0xf6), "Ã¶;ö"],
    ["bytes Windows-1252 leaves undefined", Uint8Array.of(0x81, 0x8d, 0x8f, 0x90, 0x9d), "\x81\x8d\x8f\x90\x9d"],
  ])("reads %s", (_reason, bytes, text) => {
    expect(decodeCsv(bytes)).toBe(text);
  });

  it("reads a file a German spreadsheet saved, header mapped to its attribute, without replacement characters", () => {
    const text = decodeCsv(readFileSync(`${import.meta.dirname}/fixtures/kontakte-windows-1252.csv`));
    const rows = parseCsv(text);
    expect(rows).toEqual([
      ["Name", "E-Mail", "Ticketgröße", "Notiz"],
      ["Jörg Weiß", "joerg.weiss@import.example", "1250", "Budget 5 € – „grob“"],
      ["Renée Zoë Brühl", "", "", ""],
    ]);
    expect(rows[0]!.map((header) => mapCsvHeader(header, fields))).toEqual(["name", "email", "field:f1", "ignore"]);
    expect(replacementLine(text)).toBe(0);
  });
});

describe("replacementLine", () => {
  it.each([
    ["a clean text", "Name\nJörg", 0],
    ["one on the first line", "Na\uFFFDme\nJörg", 1],
    ["the first of several, on a later line", "Name\nJörg\nJ\uFFFDrg\n\uFFFD", 3],
  ])("finds %s", (_reason, text, line) => {
    expect(replacementLine(text)).toBe(line);
  });
});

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
    ["Ticketgröße".normalize("NFD"), "field:f1"],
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
