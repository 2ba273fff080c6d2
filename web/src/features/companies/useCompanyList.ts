import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { apiQueryUtils } from "../../api";
import { useScopeChoice } from "../../kits/useScopeChoice";
import { companiesListInput, type CompaniesSearch } from "./companiesModel";

/** Scope, team accounts, the page of companies and its count, as the companies screen reads them. */
export function useCompanyList(search: CompaniesSearch) {
  const choice = useScopeChoice();
  const input = companiesListInput(search, choice.input);
  const list = useQuery({
    ...apiQueryUtils.companies.list.queryOptions({ input }),
    placeholderData: keepPreviousData,
    enabled: choice.settled,
  });
  const total = useQuery({
    ...apiQueryUtils.companies.total.queryOptions({
      input: { search: input.search, ...choice.input },
    }),
    placeholderData: keepPreviousData,
    enabled: choice.settled,
  });
  return {
    requestedScope: choice.requested,
    noTeam: choice.noTeam,
    teams: choice.teams,
    team: choice.team,
    /** The team view with a current team account: link pairs are possible. */
    teamView: choice.input.scope === "team",
    teamAccountId: choice.teamAccountId,
    list,
    total,
  };
}
