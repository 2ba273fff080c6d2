import { describe, expect, it } from "vitest";
import { fitColumns, type ColumnSpec } from "./columnFit";
import { companyColumns } from "./CompanyTable";

// A people table in team scope: fixed columns, one that compacts before others go.
const COLUMNS: ColumnSpec[] = [
  { key: "check", width: 40, rank: 0 },
  { key: "name", width: 200, rank: 0 },
  { key: "sources", width: 136, rank: 3, compact: { width: 72, rank: 6 } },
  { key: "location", width: 112, rank: 7 },
  { key: "last", width: 112, rank: 1 },
  { key: "tags", width: 128, rank: 5 },
  { key: "actions", width: 48, rank: 0 },
];
const ALL = 40 + 200 + 136 + 112 + 112 + 128 + 48;

const shape = (available: number | undefined) =>
  fitColumns(COLUMNS, available).map((c) => (c.compact ? `${c.key}~` : c.key));

describe("fitColumns", () => {
  it.each<[string, number | undefined, string[]]>([
    [
      "an unmeasured box shows every column",
      undefined,
      ["check", "name", "sources", "location", "last", "tags", "actions"],
    ],
    [
      "a box of exactly the sum loses nothing",
      ALL,
      ["check", "name", "sources", "location", "last", "tags", "actions"],
    ],
    ["one pixel less drops the highest rank", ALL - 1, ["check", "name", "sources", "last", "tags", "actions"]],
    [
      "next a column shrinks to its compact form before lower ranks go",
      ALL - 112 - 1,
      ["check", "name", "sources~", "last", "tags", "actions"],
    ],
    ["then columns go in rank order, the compacted one at its own rank", 400, ["check", "name", "last", "actions"]],
    ["columns of rank 0 stay even when they overflow", 100, ["check", "name", "actions"]],
  ])("%s", (_reason, available, expected) => {
    expect(shape(available)).toEqual(expected);
  });

  it("gives the widths of what stays, compact widths included", () => {
    const fitted = fitColumns(COLUMNS, ALL - 112 - 1);
    expect(fitted.reduce((sum, c) => sum + c.width, 0)).toBeLessThanOrEqual(ALL - 112 - 1);
    expect(fitted.find((c) => c.key === "sources")).toEqual({ key: "sources", width: 72, compact: true });
  });

  it("among columns of one rank the rightmost goes first", () => {
    const even: ColumnSpec[] = [
      { key: "a", width: 100, rank: 1 },
      { key: "b", width: 100, rank: 1 },
    ];
    expect(fitColumns(even, 150).map((c) => c.key)).toEqual(["a"]);
  });
});

describe("companyColumns", () => {
  const row = { id: "c1", name: "Uckermark Energie" };
  const keys = (rows: Parameters<typeof companyColumns>[0], available: number) =>
    fitColumns(companyColumns(rows), available).map((c) => c.key);

  it.each<[string, Parameters<typeof companyColumns>[0], number, string[]]>([
    [
      "with data everywhere the columns go by their own ranks",
      [
        {
          ...row,
          type: { label: "Startup", tone: "blue" },
          industry: "Energie",
          hqCity: "Mannheim",
          stage: { label: "Seed", tone: "green" },
          lastActivity: "vor 2 Tagen",
        },
      ],
      600,
      ["check", "name", "hq", "last", "actions"],
    ],
    [
      "a column empty on every row gives way before the town that carries data",
      [{ ...row, hqCity: "Mannheim" }],
      500,
      ["check", "name", "hq", "actions"],
    ],
    [
      "origin badges ask the name for room, so empty columns go even in a wide box",
      [{ ...row, hqCity: "Mannheim", origin: "team" }],
      1000,
      ["check", "name", "industry", "hq", "last", "actions"],
    ],
  ])("%s", (_reason, rows, available, expected) => {
    expect(keys(rows, available)).toEqual(expected);
  });
});
