import { describe, expect, it } from "vitest";
import { withLocale } from "../../ui/testLocale";
import {
  deletableIds,
  deleteTitle,
  facetSummary,
  filterObject,
  networkPair,
  removableTags,
  resetFilters,
  selectionAllows,
  withFilters,
  withOffset,
  withScoreRange,
  type NetworkRow,
  type NetworkSearch,
} from "./networkModel";
import { tagTone } from "../../kits/tagColours";

withLocale("de");

const TEAM = "0b6f1c2a-0000-4000-8000-000000000001";
const OWN = { edit: true, delete: true, share: true, merge: true };
const COLLEAGUES = { edit: true, delete: false, share: false, merge: false };
const row = (id: string, more: Partial<NetworkRow> = {}): NetworkRow => ({
  id,
  displayName: `Person ${id}`,
  role: null,
  canDelete: (more.can ?? OWN).delete,
  can: OWN,
  tags: [],
  ...more,
});

describe("what the screen sends", () => {
  it.each([
    [{}, "mein", null, { networkChannel: "all", scope: "mein" }],
    [{ scoreMin: 0, scoreMax: 100 }, "mein", null, { networkChannel: "all", scope: "mein" }],
    [{ scoreMin: 0, scoreMax: 80 }, "mein", null, { scoreMax: 80 }],
    [{ tags: [], companies: ["Nordstern"] }, "mein", null, { companies: ["Nordstern"] }],
    [{}, "team", TEAM, { scope: "team", teamAccountId: TEAM }],
    // Without any team the list is still asked for the team scope, with no team id.
    [{}, "team", null, { scope: "team" }],
  ] as const)("%j in %s", (search, scope, team, expected) => {
    const sent = filterObject(structuredClone(search) as NetworkSearch, scope, team);
    expect(sent).toMatchObject(expected);
    if (!("scoreMin" in expected)) expect(sent).not.toHaveProperty("scoreMin");
    if (!("scoreMax" in expected)) expect(sent).not.toHaveProperty("scoreMax");
    if (!("tags" in expected)) expect(sent).not.toHaveProperty("tags");
    if (!team) expect(sent).not.toHaveProperty("teamAccountId");
  });
});

describe("address updates", () => {
  it.each([
    [
      "a facet change drops the page and empty facets",
      () => withFilters({ offset: 100, tags: ["a"], roles: ["CTO"] }, { tags: [] }),
      { roles: ["CTO"] },
    ],
    [
      "sort goes back to the first page",
      () => withFilters({ offset: 50, search: "x" }, { sort: "name" }),
      { search: "x", sort: "name" },
    ],
    [
      "a full score range leaves the address",
      () => withScoreRange({ scoreMin: 20, scoreMax: 60, offset: 50 }, { min: 0, max: 100 }),
      {},
    ],
    ["0–80 writes only the maximum", () => withScoreRange({}, { min: 0, max: 80 }), { scoreMax: 80 }],
    ["paging writes the offset only above 0", () => withOffset({ offset: 50, sort: "name" }, 0), { sort: "name" }],
    [
      "reset keeps scope, team and sort",
      () =>
        resetFilters({
          search: "x",
          tags: ["a"],
          locations: ["Kiel"],
          scoreMin: 3,
          offset: 50,
          scope: "team",
          teamAccountId: TEAM,
          sort: "name",
        }),
      { scope: "team", teamAccountId: TEAM, sort: "name" },
    ],
  ])("%s", (_, run, expected) => {
    expect(run()).toEqual(expected);
  });
});

describe("bulk bar", () => {
  const page = [row("a"), row("b", { origin: "team" }), row("c", { can: COLLEAGUES }), row("d")];
  it.each([
    ["two own on this page in mein", ["a", "d"], "mein", "merge"],
    ["an own card and a colleague's in mein: the own one merges into theirs", ["a", "c"], "mein", "merge"],
    ["two in team with a team card", ["a", "b"], "team", "link"],
    ["two in team, both own", ["a", "d"], "team", "merge"],
    ["three selected", ["a", "b", "d"], "mein", "pickTwo"],
    ["two on another page", ["x", "y"], "mein", "none"],
    ["two here and one elsewhere", ["a", "d", "x"], "mein", "pickTwo"],
    ["one selected", ["a"], "mein", "none"],
  ] as const)("%s: %s", (_, ids, scope, kind) => {
    expect(networkPair(new Set(ids), page, scope).kind).toBe(kind);
  });

  it.each([
    ["both own: either name may be kept", ["a", "d"], ["a", "d"]],
    ["a colleague's card is never given up, so only it may be kept", ["a", "c"], ["c"]],
  ])("merge keeps %s", (_, ids, keep) => {
    const pair = networkPair(new Set(ids), page, "mein");
    expect(pair.kind === "merge" && pair.keep.map((r) => r.id)).toEqual(keep);
  });

  it("offers no merge for two cards that are both someone else's", () => {
    const theirs = [row("c", { can: COLLEAGUES }), row("e", { can: COLLEAGUES })];
    expect(networkPair(new Set(["c", "e"]), theirs, "mein").kind).toBe("none");
  });

  it.each([
    ["only a colleague's card here", ["c"], false],
    ["a colleague's card and an own one", ["a", "c"], true],
    ["a colleague's card and one on another page, which the server decides", ["c", "x"], true],
  ])("delete and share are offered for %s", (_, ids, offered) => {
    expect(selectionAllows(new Set(ids), page, "delete")).toBe(offered);
    expect(selectionAllows(new Set(ids), page, "share")).toBe(offered);
  });

  it("deletes only deletable rows of this page and keeps ids of other pages", () => {
    expect(deletableIds(["a", "c", "x"], page)).toEqual(["a", "x"]);
  });

  it.each([
    [["a"], "„Person a“ löschen?"],
    [["x"], "Kontakt löschen?"],
    [["a", "x"], "2 Kontakte löschen?"],
  ])("asks %j as %s", (ids, title) => {
    expect(deleteTitle(ids, page, String)).toBe(title);
  });

  it("offers the distinct tags of the selected rows, first tone wins", () => {
    const rows = [
      row("a", { tags: [{ label: "Kunde", tone: "green" }] }),
      row("b", {
        tags: [
          { label: "Kunde", tone: "red" },
          { label: "Lead", tone: "red" },
        ],
      }),
      row("c", { tags: [{ label: "X", tone: "blue" }] }),
    ];
    expect(removableTags(new Set(["a", "b"]), rows)).toEqual([
      { label: "Kunde", tone: "green" },
      { label: "Lead", tone: "red" },
    ]);
  });
});

describe("small rules", () => {
  it.each([
    ["blue", "blue"],
    ["teal", "teal"],
    ["neutral", "neutral"],
    ["magenta", "neutral"],
    [null, "neutral"],
  ])("tag colour %s is tone %s", (colour, tone) => {
    expect(tagTone(colour)).toBe(tone);
  });

  it.each([
    [[], "Orte wählen"],
    [["Kiel"], "Kiel"],
    [["Kiel", "Bonn"], "Kiel, Bonn"],
    [["Kiel", "Bonn", "Jena", "Ulm"], "Kiel, Bonn +2"],
  ])("facet summary of %j", (selected, text) => {
    expect(facetSummary(selected, "Orte wählen")).toBe(text);
  });
});
