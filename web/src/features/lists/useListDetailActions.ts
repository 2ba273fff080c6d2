import { useMutation, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import type { SubjectType } from "@pylo/contract";
import { apiClient, apiQueryUtils, errorText } from "../../api";
import { confirm } from "../../kits/feedback/confirm";
import { toast } from "../../kits/feedback/toast";
import { promptText } from "../../platform";
import { counted, formatCount, m } from "../../messages";
import type { FilterTree } from "../../kits/filters/filterTree";
import { notAddedNote } from "../../kits/listTargets";

interface Options {
  listId: string;
  subject: SubjectType;
  clearSelection: () => void;
}

/** Reads the list page again after a change: its members, stages, figures, views and the overview. */
export function useListRefresh(listId: string) {
  const queryClient = useQueryClient();
  return () =>
    Promise.all(
      [
        apiQueryUtils.lists.get.key(),
        apiQueryUtils.lists.stages.key({ input: { listId } }),
        apiQueryUtils.lists.boardStats.key(),
        apiQueryUtils.lists.list.key(),
        apiQueryUtils.views.list.key({ input: { listId } }),
      ].map((queryKey) => queryClient.invalidateQueries({ queryKey })),
    );
}

/** The error's own message, else "Saving failed.", as a toast. */
export const saveFailed = (error: unknown) => toast.error(errorText(error, m.lists_save_error()));

/** The list page's changes to the list and its members, each with its toast and refresh. */
export function useListDetailActions({ listId, subject, clearSelection }: Options) {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const refresh = useListRefresh(listId);
  const openList = (id: string) => void navigate({ to: "/listen/$listId", params: { listId: id } });

  const update = useMutation({
    mutationFn: (form: { name: string; description: string }) =>
      apiClient.lists.update({ id: listId, name: form.name.trim(), description: form.description.trim() || null }),
    onSuccess: async () => {
      toast.success(m.lists_toast_saved());
      await refresh();
    },
    onError: () => toast.error(m.lists_save_error()),
  });

  const teamVisible = useMutation({
    mutationFn: (visible: boolean) => apiClient.lists.setTeamVisible({ id: listId, teamVisible: visible }),
    onSuccess: async ({ teamVisible: visible }) => {
      if (visible) toast.success(m.lists_toast_team_visible(), { description: m.lists_share_hint() });
      else toast.success(m.lists_toast_private());
      await refresh();
    },
    onError: () => toast.error(m.lists_save_error()),
  });

  const duplicate = useMutation({
    mutationFn: () => apiClient.lists.duplicate({ id: listId }),
    onSuccess: async (copy) => {
      toast.success(m.lists_toast_duplicated({ name: copy.name }));
      await queryClient.invalidateQueries({ queryKey: apiQueryUtils.lists.list.key() });
      openList(copy.id);
    },
    onError: saveFailed,
  });

  const saveAsList = useMutation({
    mutationFn: ({ name, rule }: { name: string; rule: NonNullable<FilterTree> }) =>
      apiClient.lists.create({ name, subjectType: subject, rule }),
    onSuccess: async (created) => {
      toast.success(m.lists_toast_list_created({ name: created.name }));
      await queryClient.invalidateQueries({ queryKey: apiQueryUtils.lists.list.key() });
      openList(created.id);
    },
    onError: saveFailed,
  });
  const saveAsListFlow = (filter: FilterTree) => {
    if (!filter) return;
    const name = promptText(m.lists_new_list_prompt())?.trim();
    if (name) saveAsList.mutate({ name, rule: filter });
  };

  const materialize = useMutation({
    mutationFn: () => apiClient.lists.materialize({ listId }),
    onSuccess: async ({ entered, exited }) => {
      toast.success(m.lists_toast_recalculated({ entered: formatCount(entered), exited: formatCount(exited) }));
      await refresh();
    },
    onError: (error) => toast.error(errorText(error, m.lists_recalculate_error())),
  });

  const freeze = useMutation({
    mutationFn: () => apiClient.lists.freeze({ id: listId }),
    onSuccess: async ({ frozen }) => {
      toast.success(m.lists_toast_frozen(counted(frozen)));
      await refresh();
    },
    onError: () => toast.error(m.lists_save_error()),
  });

  const removeMembers = useMutation({
    mutationFn: (subjectIds: string[]) => apiClient.lists.removeMembers({ listId, subjectIds }),
    onSuccess: async ({ removed }) => {
      toast.success(m.lists_toast_removed({ count: formatCount(removed) }));
      clearSelection();
      await refresh();
    },
    onError: (error) => toast.error(errorText(error, m.lists_remove_error())),
  });
  /** Asks first; says how many of the chosen members the current filter hides. */
  const removeFlow = async (subjectIds: string[], hidden = 0) => {
    const yes = await confirm({
      title: m.lists_remove_title({ count: formatCount(subjectIds.length) }),
      description: [m.lists_remove_body(), hidden > 0 ? m.lists_remove_hidden({ hidden: formatCount(hidden) }) : ""]
        .filter(Boolean)
        .join(" "),
      variant: "danger",
    });
    if (yes) removeMembers.mutate(subjectIds);
  };

  const quickAdd = useMutation({
    mutationFn: (person: { name: string; email?: string; stageId?: string }) =>
      apiClient.lists.quickAdd({ listId, ...person }),
    onSuccess: async ({ name }) => {
      toast.success(m.lists_toast_person_created({ name }));
      await refresh();
    },
    onError: saveFailed,
  });

  const copyTo = useMutation({
    mutationFn: ({ target, subjectIds }: { target: { id: string; name: string }; subjectIds: string[] }) =>
      apiClient.lists.addMembers({ listId: target.id, subjectIds }),
    onSuccess: async ({ added, notAdded }, { target }) => {
      const text = m.bulk_copied({ count: formatCount(added), name: target.name || m.bulk_list_word() });
      const note = notAddedNote(notAdded);
      if (note) toast.warning(text, { description: note });
      else toast.success(text);
      clearSelection();
      await queryClient.invalidateQueries({ queryKey: apiQueryUtils.lists.list.key() });
    },
    onError: saveFailed,
  });

  const makeCompany = useMutation({
    mutationFn: (personId: string) => apiClient.people.makeCompany({ personId }),
    onSuccess: async () => {
      toast.success(m.table_make_company_success());
      clearSelection();
      await Promise.all([
        refresh(),
        queryClient.invalidateQueries({ queryKey: apiQueryUtils.companies.list.key() }),
        queryClient.invalidateQueries({ queryKey: apiQueryUtils.companies.total.key() }),
      ]);
    },
    onError: () => toast.error(m.table_make_company_error()),
  });
  const makeCompanyFlow = async (personId: string) => {
    const yes = await confirm({
      title: m.table_make_company_title(),
      description: m.table_make_company_description(),
      variant: "danger",
    });
    if (yes) makeCompany.mutate(personId);
  };

  return {
    update,
    copyTo,
    makeCompany,
    makeCompanyFlow,
    teamVisible,
    duplicate,
    saveAsList,
    saveAsListFlow,
    materialize,
    freeze,
    removeMembers,
    removeFlow,
    quickAdd,
  };
}

export type ListDetailActions = ReturnType<typeof useListDetailActions>;
