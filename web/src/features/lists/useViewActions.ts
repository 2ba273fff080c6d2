import { useMutation, useQueryClient } from "@tanstack/react-query";
import { DEFAULT_LAYOUT_CONFIG, type ListView, type SortSpec, type ViewLayout } from "@pylo/contract";
import { apiClient, apiQueryUtils, errorText } from "../../api";
import { confirm } from "../../kits/feedback/confirm";
import { toast } from "../../kits/feedback/toast";
import { m } from "../../messages";
import type { FilterTree } from "../../kits/filters/filterTree";

interface Options {
  listId: string;
  filter: FilterTree;
  sort: SortSpec | null;
  /** Shows a view: the new one after creating, the first remaining one after deleting. */
  display: (viewId: string | null) => void;
}

/** Creating, renaming, sharing and deleting the list's saved views. */
export function useViewActions({ listId, filter, sort, display }: Options) {
  const queryClient = useQueryClient();
  const refresh = () => queryClient.invalidateQueries({ queryKey: apiQueryUtils.views.list.key() });
  const failed = (error: unknown) => toast.error(errorText(error, m.lists_save_error()));

  const create = useMutation({
    mutationFn: ({ name, layout }: { name: string; layout: ViewLayout }) =>
      apiClient.views.create({
        listId,
        name,
        defaultLayout: layout,
        layoutConfig: DEFAULT_LAYOUT_CONFIG,
        ...(filter ? { extraFilter: filter } : {}),
        ...(sort ? { sort } : {}),
      }),
    onSuccess: async (created) => {
      toast.success(m.views_toast_created({ name: created.name }));
      await refresh();
      display(created.id);
    },
    onError: failed,
  });

  const update = useMutation({
    mutationFn: (change: { id: string; name?: string; teamVisible?: boolean }) => apiClient.views.update(change),
    onSuccess: refresh,
    onError: failed,
  });

  const remove = useMutation({
    mutationFn: (view: ListView) => apiClient.views.remove({ id: view.id }),
    onSuccess: async () => {
      toast.success(m.views_toast_deleted());
      display(null);
      await refresh();
    },
    onError: (error) => toast.error(errorText(error, m.views_delete_error())),
  });

  const removeFlow = async (view: ListView) => {
    const yes = await confirm({
      title: m.views_delete_title({ name: view.name }),
      description: m.views_delete_body(),
      confirmLabel: m.views_delete(),
      variant: "danger",
    });
    if (yes) remove.mutate(view);
  };

  return { create, update, removeFlow, saving: create.isPending || update.isPending };
}

export type ViewActions = ReturnType<typeof useViewActions>;
