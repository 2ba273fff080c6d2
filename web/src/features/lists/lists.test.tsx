import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ListSummary, TeamAccount } from "@pylo/contract";
import { withLocale } from "../../ui/testLocale";
import { countLabel, isPinned, isSharedList, parseShareAction, relativeAge, rowMenuOptions } from "./listsModel";
import { copyTargets, notAddedNote } from "../../kits/listTargets";
import { createInput } from "./useCreateListWizard";
import { headOfSummary, sameHead, type ListHead } from "./useListHead";
import { useDebounced } from "../../kits/useDebounced";

withLocale("de");

const HOUR = 3_600_000;
const now = Date.UTC(2026, 11, 17, 12);
const TEAM = "11111111-0000-4000-8000-000000000001";
const OTHER_TEAM = "11111111-0000-4000-8000-000000000002";
const HOME = "11111111-0000-4000-8000-000000000009";
const teams: TeamAccount[] = [
  { accountId: HOME, name: "Anna", kind: "personal", active: false },
  { accountId: TEAM, name: "Nordlicht", kind: "team", active: true },
  { accountId: OTHER_TEAM, name: "Beirat", kind: "team", active: false },
];
const list = (changes: Partial<ListSummary> = {}): ListSummary => ({
  id: "22222222-0000-4000-8000-000000000001",
  name: "Investoren",
  description: null,
  kind: "static",
  subjectType: "person",
  size: 3,
  isPinned: false,
  pinPosition: null,
  teamVisible: false,
  updatedAt: new Date(now),
  isMine: true,
  homeAccountId: HOME,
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

describe("count label", () => {
  it.each([
    ["one company is singular", "company", 1, "1 Firma"],
    ["companies are plural otherwise", "company", 0, "0 Firmen"],
    ["one person is singular too", "person", 1, "1 Person"],
    ["German digit grouping", "person", 12398, "12.398 Personen"],
  ] as const)("%s", (_reason, subject, count, expected) => {
    expect(countLabel(subject, count)).toBe(expected);
  });
});

describe("relative age", () => {
  it.each([
    ["under an hour", 59 * 60_000, "gerade eben"],
    ["whole hours, rounded down", 23.9 * HOUR, "vor 23 Std."],
    ["a day", 24 * HOUR, "vor 1 Tag"],
    ["six days", 6.9 * 24 * HOUR, "vor 6 Tagen"],
    ["a week from the seventh day", 7 * 24 * HOUR, "vor 1 Woche"],
    ["whole weeks, rounded down", 20 * 24 * HOUR, "vor 2 Wochen"],
  ])("%s", (_reason, age, expected) => {
    expect(relativeAge(new Date(now - age), now)).toBe(expected);
  });
});

describe("row menu", () => {
  const labels = (l: ListSummary) => rowMenuOptions(l, teams).map((o) => `${o.value}=${String(o.label)}`);

  it("offers sharing into every team but the home, ticked where shared", () => {
    expect(labels(list({ sharedTeams: [{ accountId: OTHER_TEAM, name: "Beirat" }] }))).toEqual([
      "open=Öffnen",
      "pin=Anheften",
      `share:${TEAM}=In Team teilen: Nordlicht`,
      `unshare:${OTHER_TEAM}=✓ In Team teilen: Beirat`,
      "delete=Löschen",
    ]);
  });

  const readOnly = {
    edit: false,
    delete: false,
    share: false,
    addMembers: false,
    removeMembers: false,
    changeStages: false,
    freeze: false,
  };
  it.each([
    ["a list shared in from someone else offers neither sharing nor deleting", readOnly, ["open", "pin"]],
    ["a colleague's list at home in the team may be changed, not shared", { ...readOnly, edit: true }, ["open", "pin"]],
  ])("%s", (_reason, can, values) => {
    expect(rowMenuOptions(list({ isMine: false, can }), teams).map((o) => o.value)).toEqual(values);
  });

  it("offers unpinning for a pinned list", () => {
    expect(labels(list({ isPinned: true }))[1]).toBe("pin=Loslösen");
  });

  it("copies only into other static lists of the subject that the user may add to", () => {
    const target = (id: string, changes: Partial<ListSummary>) => list({ id, ...changes });
    const lists = [
      target("22222222-0000-4000-8000-000000000001", {}),
      target("22222222-0000-4000-8000-000000000002", {}),
      target("22222222-0000-4000-8000-000000000003", { kind: "dynamic" }),
      target("22222222-0000-4000-8000-000000000004", { subjectType: "company" }),
      target("22222222-0000-4000-8000-000000000005", { can: readOnly }),
    ];
    expect(copyTargets(lists, "person", lists[0]!.id).map((l) => l.id)).toEqual([lists[1]!.id]);
  });

  it("says why records were not added, one sentence per reason", () => {
    const id = "33333333-0000-4000-8000-000000000001";
    expect(notAddedNote([])).toBeUndefined();
    expect(
      notAddedNote([
        { id, reason: "not_in_list_space" },
        { id, reason: "not_in_list_space" },
        { id, reason: "not_found" },
      ]),
    ).toBe(
      "2 Einträge nicht übernommen: Sie sind dort, wo die Liste lebt, nicht sichtbar, also zeigt sie sie nicht. " +
        "1 Eintrag nicht übernommen: Es gibt ihn nicht mehr.",
    );
  });

  it.each([
    [`share:${TEAM}`, { kind: "share", accountId: TEAM }],
    [`unshare:${TEAM}`, { kind: "unshare", accountId: TEAM }],
    ["delete", null],
    ["share:", null],
  ])("reads %s", (value, expected) => {
    expect(parseShareAction(value)).toEqual(expected);
  });

  it("asks the answer of all lists first whether a list is pinned", () => {
    const shown = [list({ isPinned: false })];
    expect(isPinned(shown[0]!.id, [list({ isPinned: true })], shown)).toBe(true);
    expect(isPinned(shown[0]!.id, undefined, shown)).toBe(false);
  });
});

describe("the list page's head before its members answer", () => {
  const own = [HOME, TEAM];
  it.each([
    ["a list of the user's own accounts shows its head at once", list(), own, true],
    [
      "a list shared in waits for its page, the only answer naming who shared it",
      list({ homeAccountId: OTHER_TEAM }),
      own,
      false,
    ],
    ["a list the shell does not hold waits for its page", undefined, own, false],
    ["before the user's accounts are known, every list waits", list(), [], false],
  ] as const)("%s", (_reason, summary, accounts, shown) => {
    const head = headOfSummary(summary, accounts);
    expect(head !== null).toBe(shown);
    if (head) expect([head.shared, head.name]).toEqual([null, "Investoren"]);
  });
});

describe("whether the members' answer leaves the header as drawn", () => {
  const head = headOfSummary(list(), [HOME])!;
  it.each([
    ["the same list read again, its day a new Date", { ...head, updatedAt: new Date(head.updatedAt) }, true],
    ["the same rights in an object of their own", { ...head, can: { ...head.can } }, true],
    ["a new name", { ...head, name: "Beirat" }, false],
    ["a right the page answers differently", { ...head, can: { ...head.can, delete: !head.can.delete } }, false],
    [
      "shared in, as only the page can say",
      { ...head, shared: { fromAccountName: "Beirat", sharedByName: "Jonas" } },
      false,
    ],
    ["changed since", { ...head, updatedAt: new Date(head.updatedAt.getTime() + 1000) }, false],
  ] as [string, ListHead, boolean][])("%s", (_reason, next, same) => {
    expect(sameHead(head, next)).toBe(same);
  });
});

describe("share state in the header", () => {
  const from = { fromAccountName: "Beirat", sharedByName: "Jonas" };
  it.each([
    ["a list of the user's own, seen by no one else", false, null, 0, false],
    ["team-visible at a personal home, as the demo lists are", true, null, 0, true],
    ["shared into a team only, not team-visible", false, null, 1, true],
    ["shared in here from another account", false, from, 0, true],
  ] as const)("%s", (_reason, teamVisible, shared, sharedInto, expected) => {
    expect(isSharedList({ teamVisible, shared }, sharedInto)).toBe(expected);
  });
});

describe("creating a list", () => {
  const rule = { op: "and" as const, children: [{ field: "tag", op: "in" as const, value: ["VIP"] }] };
  const base = { name: " Investoren ", description: "", subject: "person" as const, rule: undefined };

  it.each([
    [
      "a blank name and a missing rule both show",
      { ...base, name: "  ", mode: "smart" },
      { errors: { name: "Bitte gib der Liste einen Namen.", filter: "Bitte setze mindestens einen Filter." } },
    ],
    [
      "a smart list without a rule shows only the filter error",
      { ...base, mode: "smart" },
      { errors: { filter: "Bitte setze mindestens einen Filter." } },
    ],
    [
      "a manual list needs no rule and sends none",
      { ...base, mode: "manual", rule },
      { input: { name: "Investoren", subjectType: "person" } },
    ],
    [
      "a smart list sends its rule",
      { ...base, mode: "smart", rule },
      { input: { name: "Investoren", subjectType: "person", rule } },
    ],
    [
      "a snapshot asks for the copy",
      { ...base, mode: "snapshot", rule, description: " Runde 2 " },
      { input: { name: "Investoren", subjectType: "person", description: "Runde 2", rule, snapshot: true } },
    ],
  ] as const)("%s", (_reason, state, expected) => {
    expect(createInput(state)).toEqual(expected);
  });
});

describe("debounced value", () => {
  afterEach(() => vi.useRealTimers());

  it("hands on only the value that rested, so one request follows a burst of typing", () => {
    vi.useFakeTimers();
    const { result, rerender } = renderHook(({ value }) => useDebounced(value, 300), { initialProps: { value: "a" } });
    rerender({ value: "ab" });
    act(() => vi.advanceTimersByTime(200));
    rerender({ value: "abc" });
    act(() => vi.advanceTimersByTime(299));
    expect(result.current).toBe("a");
    act(() => vi.advanceTimersByTime(1));
    expect(result.current).toBe("abc");
  });
});
