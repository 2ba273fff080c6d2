import { useQuery } from "@tanstack/react-query";
import { useLocation } from "@tanstack/react-router";
import { apiQueryUtils } from "../api";
import { getStoredScope, getStoredTeam, resolveScopeChoice } from "./scope";

/**
 * The scope and team a screen reads: the address's, else the stored choice, with the user's team
 * accounts. Without any team the team view reads the own data below its notice, as every screen does.
 */
export function useScopeChoice() {
  const raw = useLocation({ select: (l) => l.search }) as Record<string, unknown>;
  const accounts = useQuery(apiQueryUtils.team.myAccounts.queryOptions({ input: {} }));
  const choice = resolveScopeChoice({
    searchScope: raw.scope,
    searchTeamAccountId: raw.teamAccountId,
    storedScope: getStoredScope(),
    storedTeam: getStoredTeam(),
    accounts: accounts.data,
  });
  const teams = (accounts.data ?? []).filter((a) => a.kind === "team");
  return {
    ...choice,
    teams,
    team: teams.find((t) => t.accountId === choice.teamAccountId),
    /** The team view waits for the accounts: asked before, it would read without its team and again with it. */
    settled: choice.scope !== "team" || !accounts.isPending,
  };
}
