import { describe, expect, it } from "vitest";
import { committedValue } from "./CellEditor";
import { groupMembers, type MemberCard } from "./boardModel";

const card = (id: string, changes: Partial<MemberCard> = {}): MemberCard => ({
  id,
  name: id,
  meta: null,
  company: null,
  tags: [],
  stageId: null,
  ...changes,
});
const stages = [
  { id: "s1", name: "Erstkontakt" },
  { id: "s2", name: "Angebot" },
];
const shape = (groups: ReturnType<typeof groupMembers>) =>
  groups.map((g) => [g.key, g.label, g.cards.map((c) => c.id)]);

describe("grouping members", () => {
  it("by stage: every stage in board order, then the members without a stage or with a deleted one", () => {
    const cards = [
      card("a", { stageId: "s2" }),
      card("b"),
      card("c", { stageId: "gone" }),
      card("d", { stageId: "s2" }),
    ];
    expect(shape(groupMembers(cards, "stage", stages, "Ohne Stufe"))).toEqual([
      ["s1", "Erstkontakt", []],
      ["s2", "Angebot", ["a", "d"]],
      ["none", "Ohne Stufe", ["b", "c"]],
    ]);
  });

  it("by tag: a member with two tags is in both, German order, the untagged last", () => {
    const cards = [card("a", { tags: ["Zoo", "Ärzte"] }), card("b"), card("c", { tags: ["Bank"] })];
    expect(shape(groupMembers(cards, "tag", stages, "Ohne Angabe"))).toEqual([
      ["Ärzte", "Ärzte", ["a"]],
      ["Bank", "Bank", ["c"]],
      ["Zoo", "Zoo", ["a"]],
      ["none", "Ohne Angabe", ["b"]],
    ]);
  });

  it.each([
    [
      "company, the ones without last",
      "company",
      [
        ["Nordlicht", "Nordlicht", ["a", "c"]],
        ["none", "–", ["b"]],
      ],
    ],
    ["nothing: one group with everyone", null, [["none", "–", ["a", "b", "c"]]]],
  ] as const)("by %s", (_reason, grouping, expected) => {
    const cards = [card("a", { company: "Nordlicht" }), card("b"), card("c", { company: "Nordlicht" })];
    expect(shape(groupMembers(cards, grouping, stages, "–"))).toEqual(expected);
  });
});

describe("what an edited cell saves", () => {
  it.each([
    ["nothing when the text is unchanged", "text", "Hamburg", " Hamburg ", undefined],
    ["nothing for an unchanged number", "number", 1.5, "1.5", undefined],
    ["null when emptied", "text", "Hamburg", "  ", null],
    ["the trimmed text", "text", null, " Kiel ", "Kiel"],
    ["a decimal comma as a number", "number", null, "1,5", 1.5],
    ["nothing for a number field given text", "number", 3, "viel", undefined],
    ["a date as typed", "date", "2026-01-02", "2026-03-04", "2026-03-04"],
  ] as const)("%s", (_reason, dataType, raw, text, expected) => {
    expect(committedValue(dataType, raw, text)).toBe(expected);
  });
});
