import { useMutation, useQuery } from "@tanstack/react-query";
import type { TeamAccount } from "@pylo/contract";
import { ACCOUNT_KEY, apiClient, apiQueryUtils, errorText } from "../../api";
import { confirm } from "../../kits/feedback/confirm";
import { toast, toastAfterReload } from "../../kits/feedback/toast";
import { m } from "../../messages";
import { platformStorage } from "../../platform";

/** The user's teams; switching and leaving reload the whole page so no other account's data stays cached. */
export function useTeamAccounts() {
  const accounts = useQuery(apiQueryUtils.team.myAccounts.queryOptions({ input: {} }));
  const leave = useMutation({
    mutationFn: (accountId: string) => apiClient.team.leave({ accountId }),
    onSuccess: ({ left }) => {
      toastAfterReload(m.team_left());
      if (platformStorage.get(ACCOUNT_KEY) === left) platformStorage.remove(ACCOUNT_KEY);
      window.location.reload();
    },
    onError: (error) => toast.error(errorText(error, m.team_save_failed())),
  });
  return {
    teams: (accounts.data ?? []).filter((a) => a.kind === "team"),
    leaving: leave.isPending,
    switchTo: (team: TeamAccount) => {
      platformStorage.set(ACCOUNT_KEY, team.accountId);
      window.location.reload();
    },
    leave: async (team: TeamAccount) => {
      const yes = await confirm({
        title: m.team_leave_title({ name: team.name }),
        description: m.team_leave_body(),
        confirmLabel: m.team_leave(),
        variant: "danger",
      });
      if (yes) leave.mutate(team.accountId);
    },
  };
}
