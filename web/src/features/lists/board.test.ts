import { describe, expect, it } from "vitest";
import { cellEditText, committedValue } from "./CellEditor";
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
    ["nothing when the text is unchanged", "text", "Hamburg", " Hamburg ", null],
    ["nothing for an unchanged number written the German way", "number", 1250.5, "1.250,5", null],
    ["nothing for the same number written without groups", "number", 250000, "250000", null],
    ["null when emptied", "text", "Hamburg", "  ", { value: null }],
    ["the trimmed text", "text", null, " Kiel ", { value: "Kiel" }],
    ["a decimal comma as a number", "number", null, "1,5", { value: 1.5 }],
    ["German groups of thousands, not a decimal", "number", 12, "250.000", { value: 250000 }],
    [
      "an error for a number field given text",
      "number",
      3,
      "viel",
      { error: "„Umsatz“ braucht eine Zahl, zum Beispiel 1250 oder 12,5." },
    ],
    [
      "an error for an English decimal point",
      "number",
      3,
      "1.5",
      {
        error:
          "Die Zahl für „Umsatz“ ist nicht eindeutig: Das Komma trennt die Nachkommastellen, Punkte die Tausender, zum Beispiel 12,5 oder 250.000.",
      },
    ],
    ["a date as typed", "date", "2026-01-02", "2026-03-04", { value: "2026-03-04" }],
  ] as const)("%s", (_reason, dataType, raw, text, expected) => {
    expect(committedValue({ dataType, label: "Umsatz" }, raw, text)).toEqual(expected);
  });

  it.each([
    ["a number as German writes it", "number", 1250.5, "1.250,5"],
    ["text as it is", "text", "Hamburg", "Hamburg"],
    ["nothing for no value", "number", null, ""],
  ] as const)("the input starts from %s", (_reason, dataType, raw, expected) => {
    expect(cellEditText(dataType, raw)).toBe(expected);
  });
});
