import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useLocation } from "@tanstack/react-router";
import { apiQueryUtils } from "../../api";
import { getStoredScope, getStoredTeam, resolveScopeChoice } from "../../kits/scope";
import { companiesListInput, type CompaniesSearch } from "./companiesModel";

/** Scope, team accounts, the page of companies and its count, as the companies screen reads them. */
export function useCompanyList(search: CompaniesSearch) {
  const raw = useLocation({ select: (l) => l.search }) as Record<string, unknown>;
  const accounts = useQuery(apiQueryUtils.team.myAccounts.queryOptions({ input: {} }));
  const teams = (accounts.data ?? []).filter((a) => a.kind === "team");
  const choice = resolveScopeChoice({
    searchScope: raw.scope,
    searchTeamAccountId: raw.teamAccountId,
    storedScope: getStoredScope(),
    storedTeam: getStoredTeam(),
    accounts: accounts.data,
  });
  const input = companiesListInput(search, choice.input);
  const list = useQuery({
    ...apiQueryUtils.companies.list.queryOptions({ input }),
    placeholderData: keepPreviousData,
  });
  const total = useQuery({
    ...apiQueryUtils.companies.total.queryOptions({
      input: { search: input.search, ...choice.input },
    }),
    placeholderData: keepPreviousData,
  });
  const team = teams.find((t) => t.accountId === choice.teamAccountId);
  return {
    requestedScope: choice.requested,
    noTeam: choice.noTeam,
    teams,
    team,
    /** The team view with a current team account: link pairs are possible. */
    teamView: choice.input.scope === "team",
    teamAccountId: choice.teamAccountId,
    list,
    total,
  };
}
