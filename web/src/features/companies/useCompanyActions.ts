import { useMutation, type QueryClient } from "@tanstack/react-query";
import type { CompanyListEntry, ListSummary, TeamAccount } from "@pylo/contract";
import { apiClient, apiQueryUtils, errorText } from "../../api";
import { confirm } from "../../kits/feedback/confirm";
import { toast } from "../../kits/feedback/toast";
import { counted, formatCount, m } from "../../messages";
import { confirmMerge, refreshCompanies } from "../../kits/companyChanges";
import { notAddedNote } from "../../kits/listTargets";
import { CREATE_LIST, deleteTitle } from "./companiesModel";

interface Options {
  rows: readonly CompanyListEntry[];
  selected: ReadonlySet<string>;
  setSelected: (next: ReadonlySet<string>) => void;
  closePanel: () => void;
  teamAccountId: string | null;
  teams: readonly TeamAccount[];
  lists: readonly ListSummary[];
  queryClient: QueryClient;
}

/** The companies screen's changes, each with its toasts, invalidation and effect on the selection. */
export function useCompanyActions(options: Options) {
  const { rows, selected, setSelected, closePanel, teamAccountId, teams, lists, queryClient } = options;
  const refresh = () => refreshCompanies(queryClient);
  const clear = () => setSelected(new Set());

  const addToList = useMutation({
    mutationFn: async ({ choice, ids }: { choice: string; ids: string[] }) => {
      const target =
        choice === CREATE_LIST
          ? await apiClient.lists.create({ name: m.page_companies_new_list(), subjectType: "company" })
          : { id: choice, name: lists.find((l) => l.id === choice)?.name ?? "" };
      const { added, notAdded } = await apiClient.lists.addMembers({ listId: target.id, subjectIds: ids });
      return { added, notAdded, name: target.name };
    },
    onSuccess: async ({ added, notAdded, name }) => {
      const text = m.toast_added_to_list({ count: formatCount(added), name });
      const note = notAddedNote(notAdded);
      if (note) toast.warning(text, { description: note });
      else toast.success(text);
      clear();
      await queryClient.invalidateQueries({ queryKey: apiQueryUtils.lists.list.key() });
    },
    onError: () => toast.error(m.toast_add_error()),
  });

  const share = useMutation({
    mutationFn: (targetAccountId: string) =>
      apiClient.companies.share({ companyLocalIds: [...selected], targetAccountId }),
    onSuccess: async ({ shared, refused }, targetAccountId) => {
      const team = teams.find((t) => t.accountId === targetAccountId)?.name ?? m.team_title();
      if (shared > 0) toast.success(m.toast_shared_with_team({ ...counted(shared), team }));
      if (refused.length > 0) toast.warning(m.companies_refused_share(counted(refused.length)));
      await refresh();
    },
    onError: (error) => toast.error(errorText(error, m.network_toast_share_error())),
  });

  const link = useMutation({
    mutationFn: (companyLocalIds: string[]) =>
      apiClient.companies.link({ companyLocalIds, teamAccountId: teamAccountId! }),
    onSuccess: async () => {
      toast.success(m.companies_linked());
      clear();
      await refresh();
    },
    onError: (error) => toast.error(errorText(error, m.network_toast_link_error())),
  });

  const merge = useMutation({
    mutationFn: ({ keep, drop }: { keep: string; drop: string }) =>
      apiClient.companies.mergeDirect({ keepCompanyLocalId: keep, dropCompanyLocalId: drop }),
    onSuccess: async () => {
      toast.success(m.toast_company_merged());
      clear();
      closePanel();
      await refresh();
      await queryClient.invalidateQueries({ queryKey: apiQueryUtils.companies.duplicates.key() });
    },
    onError: () => toast.error(m.toast_company_merge_error()),
  });

  const remove = useMutation({
    mutationFn: (companyLocalIds: string[]) => apiClient.companies.remove({ companyLocalIds }),
    onSuccess: async ({ removed, refused }) => {
      if (removed > 0) toast.success(m.companies_deleted(counted(removed)));
      if (refused.length > 0) toast.warning(m.companies_refused_delete(counted(refused.length)));
      clear();
      closePanel();
      await refresh();
    },
    onError: () => toast.error(m.network_toast_delete_error()),
  });

  const extract = useMutation({
    mutationFn: () => apiClient.companies.extract({}),
    onSuccess: () => toast.success(m.companies_extract_success()),
    onError: () => toast.error(m.companies_extract_error()),
  });

  const deleteFlow = async (ids: string[]) => {
    const yes = await confirm({
      title: deleteTitle(ids, rows),
      description: m.companies_delete_description(),
      confirmLabel: m.confirm_label_delete(),
      variant: "danger",
    });
    if (yes) remove.mutate(ids);
  };

  const mergeFlow = async (keep: CompanyListEntry, drop: CompanyListEntry) => {
    if (await confirmMerge(keep.name, drop.name)) merge.mutate({ keep: keep.id, drop: drop.id });
  };

  return {
    clearSelection: clear,
    mergeFlow,
    addToList,
    share,
    link,
    merge,
    remove,
    extract,
    deleteFlow,
    /** A merge, delete or add-to-list running: the bar's buttons wait. */
    busy: merge.isPending || remove.isPending || addToList.isPending || link.isPending,
  };
}

export type CompanyActions = ReturnType<typeof useCompanyActions>;
