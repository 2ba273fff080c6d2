import { useMutation, type QueryClient } from "@tanstack/react-query";
import { apiClient, apiQueryUtils, errorText } from "../../api";
import { confirm } from "../../kits/feedback/confirm";
import { toast } from "../../kits/feedback/toast";
import type { ListSummary, Refused, TeamAccount } from "@pylo/contract";
import { counted, formatCount, m } from "../../messages";
import { notAddedNote } from "../../kits/listTargets";
import { deletableIds, deleteTitle, type NetworkRow } from "./networkModel";

interface Options {
  rows: readonly NetworkRow[];
  selected: ReadonlySet<string>;
  setSelected: (next: ReadonlySet<string>) => void;
  teamAccountId: string | null;
  teams: readonly TeamAccount[];
  lists: readonly ListSummary[];
  queryClient: QueryClient;
}

/**
 * Says what a change left alone and why, one toast per reason; `notOwner` is the text for cards
 * that are not the user's own.
 */
function toastRefused(refused: Refused, notOwner: (args: { count: string }) => string) {
  const count = (reason: Refused[number]["reason"]) => refused.filter((r) => r.reason === reason).length;
  const texts = [
    [count("not_owner"), notOwner],
    [count("not_in_team"), m.network_refused_link],
    [count("not_found"), m.network_refused_gone],
  ] as const;
  for (const [n, text] of texts) if (n > 0) toast.warning(text({ count: formatCount(n) }));
}

/** The network screen's changes, each with its toasts, invalidation and effect on the selection. */
export function useNetworkActions({ rows, selected, setSelected, teamAccountId, teams, lists, queryClient }: Options) {
  const refreshPeople = () =>
    Promise.all([
      queryClient.invalidateQueries({ queryKey: apiQueryUtils.people.list.key() }),
      queryClient.invalidateQueries({ queryKey: apiQueryUtils.people.total.key() }),
    ]);
  const clear = () => setSelected(new Set());
  const ids = () => [...selected];

  const link = useMutation({
    mutationFn: () => apiClient.people.link({ personIds: ids(), teamAccountId: teamAccountId! }),
    onSuccess: async ({ refused }) => {
      toast.success(m.network_toast_linked());
      toastRefused(refused, m.network_refused_link);
      clear();
      await refreshPeople();
    },
    onError: (error) => toast.error(errorText(error, m.network_toast_link_error())),
  });

  const share = useMutation({
    mutationFn: (targetAccountId: string) => apiClient.people.share({ personIds: ids(), targetAccountId }),
    onSuccess: async ({ shared, refused }, targetAccountId) => {
      const team = teams.find((t) => t.accountId === targetAccountId)?.name ?? m.team_title();
      if (shared > 0) toast.success(m.toast_shared_with_team({ ...counted(shared), team }));
      toastRefused(refused, m.network_toast_skipped);
      await refreshPeople();
    },
    onError: (error) => toast.error(errorText(error, m.network_toast_share_error())),
  });

  const tag = useMutation({
    mutationFn: (name: string) => apiClient.tags.assignMany({ personIds: ids(), name }),
    onSuccess: async ({ name, assigned, refused }) => {
      if (assigned > 0) toast.success(m.network_toast_tagged({ name, ...counted(assigned) }));
      toastRefused(refused, m.network_refused_tag);
      await refreshPeople();
    },
    onError: () => toast.error(m.toast_tag_apply_error()),
  });

  const untag = useMutation({
    mutationFn: (name: string) => apiClient.tags.unassignMany({ personIds: ids(), name }),
    onSuccess: async ({ removed, refused }, name) => {
      if (removed > 0 || refused.length === 0) toast(m.network_toast_untagged({ name, ...counted(removed) }));
      toastRefused(refused, m.network_refused_untag);
      await refreshPeople();
    },
    onError: () => toast.error(m.network_toast_untag_error()),
  });

  const remove = useMutation({
    mutationFn: (personIds: string[]) => apiClient.people.remove({ personIds }),
    onSuccess: async ({ deleted, refused }) => {
      if (deleted > 0) toast.success(m.network_toast_deleted(counted(deleted)));
      toastRefused(refused, m.network_refused_delete);
      clear();
      await refreshPeople();
    },
    onError: () => toast.error(m.network_toast_delete_error()),
  });

  const convert = useMutation({
    mutationFn: (personId: string) => apiClient.people.makeCompany({ personId }),
    onSuccess: async () => {
      toast.success(m.table_make_company_success());
      await Promise.all([refreshPeople(), queryClient.invalidateQueries({ queryKey: apiQueryUtils.companies.key() })]);
    },
    onError: (error) => toast.error(errorText(error, m.table_make_company_error())),
  });

  const addToList = useMutation({
    mutationFn: (listId: string) => apiClient.lists.addMembers({ listId, subjectIds: ids() }),
    onSuccess: async ({ added, notAdded }, listId) => {
      const name = lists.find((l) => l.id === listId)?.name ?? "";
      const text = m.toast_added_to_list({ count: formatCount(added), name });
      const note = notAddedNote(notAdded);
      if (note) toast.warning(text, { description: note });
      else toast.success(text);
      clear();
      await queryClient.invalidateQueries({ queryKey: apiQueryUtils.lists.list.key() });
    },
    onError: () => toast.error(m.toast_add_error()),
  });

  const merge = useMutation({
    mutationFn: ({ keep, drop }: { keep: string; drop: string }) =>
      apiClient.merges.mergeDirect({ keepPersonId: keep, dropPersonId: drop }),
    onSuccess: async () => {
      toast.success(m.toast_merge_success());
      clear();
      await refreshPeople();
      await queryClient.invalidateQueries({ queryKey: apiQueryUtils.merges.total.key() });
    },
    onError: (error) => toast.error(errorText(error, m.toast_merge_error())),
  });

  const deleteFlow = async (candidates: Iterable<string>) => {
    const personIds = deletableIds(candidates, rows);
    if (personIds.length === 0) {
      toast.error(m.network_delete_own_only());
      return;
    }
    const yes = await confirm({
      title: deleteTitle(personIds, rows, formatCount),
      description: m.network_delete_description(),
      confirmLabel: m.confirm_label_delete(),
      variant: "danger",
    });
    if (yes) remove.mutate(personIds);
  };

  const makeCompanyFlow = async (personId: string) => {
    if (rows.find((r) => r.id === personId)?.can.delete === false) {
      toast.error(m.network_delete_own_only());
      return;
    }
    const yes = await confirm({
      title: m.table_make_company_title(),
      description: m.table_make_company_description(),
      variant: "danger",
    });
    if (yes) convert.mutate(personId);
  };

  return {
    clearSelection: clear,
    link,
    share,
    tag,
    untag,
    remove,
    convert,
    addToList,
    merge,
    deleteFlow,
    makeCompanyFlow,
    /** Tag, untag, merge or delete running: the bar's controls wait. */
    busy: tag.isPending || untag.isPending || merge.isPending || remove.isPending,
  };
}

export type NetworkActions = ReturnType<typeof useNetworkActions>;
