import type { Scope } from "@pylo/contract";
import { platformStorage } from "../platform";

// The last scope and team chosen by the user; team-aware screens fall back to them when the
// address names none.

export const SCOPE_KEY = "pylo.scope";
export const SCOPE_TEAM_KEY = "pylo.scope.team";

export type { Scope };

export function isScope(value: unknown): value is Scope {
  return value === "mein" || value === "team";
}

/** The stored scope; anything but "mein" or "team" reads as none. */
export function getStoredScope(): Scope | null {
  const value = platformStorage.get(SCOPE_KEY);
  return isScope(value) ? value : null;
}

export function setStoredScope(scope: Scope): void {
  platformStorage.set(SCOPE_KEY, scope);
}

export function getStoredTeam(): string | null {
  return platformStorage.get(SCOPE_TEAM_KEY) || null;
}

export function setStoredTeam(teamAccountId: string): void {
  platformStorage.set(SCOPE_TEAM_KEY, teamAccountId);
}

export type ScopeInput = { scope: "team"; teamAccountId: string } | { scope: "mein" };

/** The scope fields a read sends: the team only together with its account, else "mein". */
export function scopeInput(scope: Scope, teamAccountId: string | null | undefined): ScopeInput {
  return scope === "team" && teamAccountId ? { scope: "team", teamAccountId } : { scope: "mein" };
}

export interface TeamAccountLike {
  accountId: string;
  kind: string;
  active: boolean;
}

export interface ScopeChoiceSources {
  /** The address's `scope` and `teamAccountId`, as the route read them (anything else is ignored). */
  searchScope?: unknown;
  searchTeamAccountId?: unknown;
  storedScope: Scope | null;
  storedTeam: string | null;
  /** The answer of `team.myAccounts`; undefined while it loads or after it failed. */
  accounts: readonly TeamAccountLike[] | undefined;
}

export interface ScopeChoice {
  /** What the address or the stored choice asks for. */
  requested: Scope;
  /** True only once the accounts are known and none is a team. */
  noTeam: boolean;
  /** The scope the reads use: "mein" when a team is asked for but the user has none. */
  scope: Scope;
  teamAccountId: string | null;
  input: ScopeInput;
}

/**
 * Scope: the address, else the stored choice, else "mein". Team: the address's team, else the
 * stored one, else the active team account, else the first.
 */
export function resolveScopeChoice(sources: ScopeChoiceSources): ScopeChoice {
  const requested = isScope(sources.searchScope) ? sources.searchScope : (sources.storedScope ?? "mein");
  const teams = sources.accounts?.filter((a) => a.kind === "team");
  const noTeam = teams !== undefined && teams.length === 0;
  const scope = requested === "team" && noTeam ? "mein" : requested;
  const wanted = typeof sources.searchTeamAccountId === "string" ? sources.searchTeamAccountId : sources.storedTeam;
  const team = teams?.find((t) => t.accountId === wanted) ?? teams?.find((t) => t.active) ?? teams?.[0] ?? undefined;
  const teamAccountId = team?.accountId ?? null;
  return { requested, noTeam, scope, teamAccountId, input: scopeInput(scope, teamAccountId) };
}
