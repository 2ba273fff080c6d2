import { describe, expect, it } from "vitest";
import {
  getStoredScope,
  getStoredTeam,
  resolveScopeChoice,
  scopeInput,
  SCOPE_KEY,
  setStoredScope,
  setStoredTeam,
  type ScopeChoiceSources,
} from "./scope";

const TEAM_A = "0b7e6a52-0000-4000-8000-00000000000a";
const TEAM_B = "0b7e6a52-0000-4000-8000-00000000000b";
const PERSONAL = "0b7e6a52-0000-4000-8000-0000000000ff";

const accounts = [
  { accountId: PERSONAL, kind: "personal", active: false },
  { accountId: TEAM_A, kind: "team", active: false },
  { accountId: TEAM_B, kind: "team", active: true },
];

describe("stored scope", () => {
  it.each([
    ["mein", "mein"],
    ["team", "team"],
    ["Team", null],
    ["", null],
    ['"team"', null],
  ])("%j reads as %j", (stored, expected) => {
    window.localStorage.setItem(SCOPE_KEY, stored);
    expect(getStoredScope()).toBe(expected);
  });

  it("keeps scope and team across reads", () => {
    expect(getStoredScope()).toBeNull();
    expect(getStoredTeam()).toBeNull();
    setStoredScope("team");
    setStoredTeam(TEAM_A);
    expect(getStoredScope()).toBe("team");
    expect(getStoredTeam()).toBe(TEAM_A);
  });
});

describe("scopeInput", () => {
  it.each([
    ["team", TEAM_A, { scope: "team", teamAccountId: TEAM_A }],
    ["team", null, { scope: "mein" }],
    ["team", "", { scope: "mein" }],
    ["mein", TEAM_A, { scope: "mein" }],
  ] as const)("%s with %j sends %j", (scope, team, expected) => {
    expect(scopeInput(scope, team)).toEqual(expected);
  });
});

describe("resolveScopeChoice", () => {
  const base: ScopeChoiceSources = { storedScope: null, storedTeam: null, accounts };
  it.each<[string, Partial<ScopeChoiceSources>, { scope: string; teamAccountId: string | null; noTeam: boolean }]>([
    ["nothing chosen: mine, the active team", {}, { scope: "mein", teamAccountId: TEAM_B, noTeam: false }],
    ["the stored scope", { storedScope: "team" }, { scope: "team", teamAccountId: TEAM_B, noTeam: false }],
    [
      "the address wins over the stored scope",
      { storedScope: "team", searchScope: "mein" },
      { scope: "mein", teamAccountId: TEAM_B, noTeam: false },
    ],
    [
      "a bad address scope falls back to the stored one",
      { storedScope: "team", searchScope: "alle" },
      { scope: "team", teamAccountId: TEAM_B, noTeam: false },
    ],
    [
      "the stored team",
      { searchScope: "team", storedTeam: TEAM_A },
      { scope: "team", teamAccountId: TEAM_A, noTeam: false },
    ],
    [
      "the address's team wins",
      { searchScope: "team", storedTeam: TEAM_B, searchTeamAccountId: TEAM_A },
      { scope: "team", teamAccountId: TEAM_A, noTeam: false },
    ],
    [
      "an unknown team falls back to the active one",
      { searchScope: "team", searchTeamAccountId: "weg" },
      { scope: "team", teamAccountId: TEAM_B, noTeam: false },
    ],
    [
      "a personal account is never the team",
      { searchScope: "team", searchTeamAccountId: PERSONAL },
      { scope: "team", teamAccountId: TEAM_B, noTeam: false },
    ],
    [
      "without an active team, the first",
      { searchScope: "team", accounts: accounts.map((a) => ({ ...a, active: false })) },
      { scope: "team", teamAccountId: TEAM_A, noTeam: false },
    ],
    [
      "no team accounts: team reads as mine",
      { storedScope: "team", accounts: [accounts[0]!] },
      { scope: "mein", teamAccountId: null, noTeam: true },
    ],
    [
      "accounts not known yet: team is allowed",
      { storedScope: "team", accounts: undefined },
      { scope: "team", teamAccountId: null, noTeam: false },
    ],
  ])("%s", (_, sources, expected) => {
    expect(resolveScopeChoice({ ...base, ...sources })).toMatchObject(expected);
  });

  it("sends only mine while the team account is still unknown", () => {
    expect(resolveScopeChoice({ ...base, storedScope: "team", accounts: undefined }).input).toEqual({ scope: "mein" });
    expect(resolveScopeChoice({ ...base, storedScope: "team" }).input).toEqual({
      scope: "team",
      teamAccountId: TEAM_B,
    });
  });
});
