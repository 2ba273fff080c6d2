import { describe, expect, it } from "vitest";
import { pairAction, type PairRow } from "./pairAction";

type Row = PairRow & { own: boolean };
const row = (id: string, origin?: "team" | "both", own = true): Row => ({ id, origin, own });

describe("pairAction, the one rule of both bulk bars", () => {
  const page = [row("a", "both"), row("b", "team"), row("c", "both"), row("d", "both"), row("f", "team", false)];
  const onlyOwn = { keep: (r: Row) => r.own, drop: (r: Row) => r.own };
  it.each([
    ["two own on this page outside the team view", ["a", "d"], false, "merge"],
    ["two in the team view with a record of the team", ["a", "b"], true, "link"],
    ["two in the team view, both own", ["a", "d"], true, "merge"],
    ["a record of the team outside the team view", ["a", "b"], false, "merge"],
    ["two of which one may be neither kept nor given up", ["a", "f"], false, "none"],
    ["three selected", ["a", "b", "d"], false, "pickTwo"],
    ["two here and one on another page", ["a", "d", "x"], false, "pickTwo"],
    ["one here and one on another page", ["a", "x"], false, "pickTwo"],
    ["two on another page", ["x", "y"], false, "none"],
    ["one selected", ["a"], false, "none"],
  ] as const)("%s: %j → %s", (_, ids, teamView, kind) => {
    expect(pairAction(new Set(ids), page, teamView, onlyOwn).kind).toBe(kind);
  });

  it("keeps the row order, and offers to keep only a side whose partner may be given up", () => {
    const both = pairAction(new Set(["d", "a"]), page, false, onlyOwn);
    expect(both.kind === "merge" && [both.pair.map((r) => r.id), both.keep.map((r) => r.id)]).toEqual([
      ["a", "d"],
      ["a", "d"],
    ]);
    const giveUpOwn = pairAction(new Set(["a", "f"]), page, false, { drop: (r) => r.own });
    expect(giveUpOwn.kind === "merge" && giveUpOwn.keep.map((r) => r.id)).toEqual(["f"]);
  });
});
