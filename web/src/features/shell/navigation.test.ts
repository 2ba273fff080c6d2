import { describe, expect, it } from "vitest";
import type { ListSummary } from "@pylo/contract";
import { withLocale } from "../../ui/testLocale";
import { activeEntryKey, modeForPath, networkSections, sidebarFor, sidebarLists, type NetworkLive } from "./navigation";
import { filterPalette, paletteGroups, paletteShortcut } from "./palette";

withLocale("de");

const list = (n: number, changes: Partial<ListSummary> = {}): ListSummary => ({
  id: `44444444-0000-4000-8000-${String(n).padStart(12, "0")}`,
  name: `Liste ${n}`,
  description: null,
  kind: "static",
  subjectType: "person",
  size: n * 1000,
  isPinned: false,
  pinPosition: null,
  teamVisible: false,
  updatedAt: new Date(),
  isMine: true,
  homeAccountId: "44444444-0000-4000-8000-000000000000",
  sharedTeams: [],
  sharedWith: [],
  can: {
    edit: true,
    delete: true,
    share: true,
    addMembers: true,
    removeMembers: true,
    changeStages: true,
    freeze: false,
  },
  ...changes,
});

const loaded: NetworkLive = { people: 12398, companies: 140, legalOrganisations: 0, merges: 7, lists: [] };

describe("modeForPath", () => {
  it.each([
    ["/netzwerk", "netzwerk"],
    ["/heute", "heute"],
    ["/heute/", "heute"],
    ["/signale", "signale"],
    ["/ask", "ask"],
    ["/asking", "netzwerk"],
    ["/companies/9b2f7c1e-0000-4000-8000-000000000001", "netzwerk"],
    ["/listen/erstellen", "netzwerk"],
    ["/team-start", "netzwerk"],
  ])("%s belongs to %s", (path, mode) => {
    expect(modeForPath(path)).toBe(mode);
  });
});

describe("sidebarFor", () => {
  it.each([
    ["/companies/9b2f7c1e-0000-4000-8000-000000000001", "netzwerk", undefined],
    ["/companies", "netzwerk", "entities/companies"],
    ["/settings/team", null, "settings/team"],
    ["/heute", "heute", "today/overview"],
    ["/listen", "netzwerk", "lists/all-lists"],
  ])("%s shows mode %s with %s highlighted", (path, mode, active) => {
    const content = sidebarFor(path, loaded);
    expect(content.mode).toBe(mode);
    expect(activeEntryKey(content.sections, path)).toBe(active);
  });

  it("has the scope toggle only in the network mode", () => {
    expect(sidebarFor("/netzwerk", loaded).scopeToggle).toBe(true);
    expect(sidebarFor("/heute", loaded).scopeToggle).toBe(false);
    expect(sidebarFor("/settings/konten", loaded).scopeToggle).toBe(false);
  });
});

describe("network sidebar", () => {
  const entities = (live: NetworkLive) => networkSections(live).find((s) => s.key === "entities")!.items;

  it("writes counts with German digit grouping, a placeholder while loading and nothing after a failure", () => {
    expect(entities(loaded).map((e) => e.count)).toEqual(["12.398", "140", "0", undefined]);
    const pending = entities({ ...loaded, people: undefined, companies: null });
    expect(pending[0]).toMatchObject({ countLoading: true });
    expect(pending[1]!.count).toBeUndefined();
    expect(pending[1]!.countLoading).toBeUndefined();
  });

  it("shows three placeholder rows while the lists load", () => {
    const lists = networkSections({ ...loaded, lists: undefined }).find((s) => s.key === "lists")!.items;
    expect(lists.filter((e) => e.skeleton)).toHaveLength(3);
    expect(lists.at(-1)!.label).toBe("Alle Listen ansehen");
  });

  it("puts the pinned lists first by position, then the others in order, six at most", () => {
    const lists = [1, 2, 3, 4, 5, 6, 7, 8].map((n) => list(n));
    lists[6] = list(7, { isPinned: true, pinPosition: 2 });
    lists[7] = list(8, { isPinned: true, pinPosition: 1 });
    expect(sidebarLists(lists).map((l) => l.name)).toEqual([
      "Liste 8",
      "Liste 7",
      "Liste 1",
      "Liste 2",
      "Liste 3",
      "Liste 4",
    ]);
  });

  it("draws each list with its kind's colour, size, sharing and target", () => {
    const items = networkSections({
      ...loaded,
      lists: [list(1, { kind: "dynamic", teamVisible: true }), list(2)],
    }).find((s) => s.key === "lists")!.items;
    expect(items[0]).toMatchObject({
      dot: "var(--chip-purple-text)",
      count: "1.000",
      lock: "open",
      to: `/listen/${list(1).id}`,
    });
    expect(items[1]).toMatchObject({ dot: "var(--color-accent)", count: "2.000", lock: "closed" });
  });
});

describe("command palette matching", () => {
  const labels = (query: string) =>
    filterPalette(paletteGroups([list(1, { name: "Investoren Seed-Runde" })]), query).map((g) => [
      g.heading,
      g.entries.map((e) => e.label),
    ]);

  it("shows every group while nothing is typed", () => {
    expect(labels("").map(([heading]) => heading)).toEqual(["Modi", "Netzwerk", "Sichten", "Aktionen"]);
  });

  it.each<[string, string, string]>([
    ["a mode by its label", "heute", "Heute"],
    ["a mode by its keyword", "gehe zu", "Berichte"],
    ["a mode by its search text with letters left out", "mds ntzwk", "Netzwerk"],
    ["a list by its name", "invest", "Investoren Seed-Runde"],
    ["a list by its keyword", "liste", "Investoren Seed-Runde"],
    ["an entry of the network section", "firmen", "Alle Firmen"],
    ["an action", "integr", "Integrationen"],
  ])("finds %s", (_, query, label) => {
    expect(labels(query).flatMap(([, entries]) => entries)).toContain(label);
  });

  it("drops groups without a match, and everything for gibberish", () => {
    expect(labels("papierkorb")).toEqual([["Aktionen", ["Papierkorb"]]]);
    expect(labels("qqxz")).toEqual([]);
  });
});

describe("paletteShortcut", () => {
  it.each([
    ["MacIntel", "⌘K"],
    ["iPad", "⌘K"],
    // The desktop program on Linux, and a browser on Windows: the key is Ctrl, in German "Strg".
    ["Linux x86_64", "Strg K"],
    ["Win32", "Strg K"],
    ["", "Strg K"],
  ])("%s", (platform, expected) => {
    expect(paletteShortcut(platform)).toBe(expected);
  });
});
