import { useMutation, useQueryClient } from "@tanstack/react-query";
import type { TeamAccount } from "@pylo/contract";
import { apiClient, apiQueryUtils, errorText } from "../../api";
import { confirm } from "../../kits/feedback/confirm";
import { toast } from "../../kits/feedback/toast";
import { counted, m } from "../../messages";
import { accountName } from "./listsModel";

interface Named {
  id: string;
  name: string;
}

/**
 * Pinning, sharing and deleting a list, shared by the overview and the workspace. Every failure
 * is told to the user, with the server's reason when it gives one.
 */
export function useListActions(teams: readonly TeamAccount[], onDeleted?: () => void) {
  const queryClient = useQueryClient();
  const invalidate = (...keys: unknown[][]) =>
    Promise.all(keys.map((queryKey) => queryClient.invalidateQueries({ queryKey })));
  const lists = () => apiQueryUtils.lists.list.key();
  const afterShare = () =>
    invalidate(
      lists(),
      apiQueryUtils.lists.sharedIn.key(),
      apiQueryUtils.lists.shares.key(),
      apiQueryUtils.lists.get.key(),
    );

  const pin = useMutation({
    mutationFn: ({ list, pinned }: { list: Named; pinned: boolean }) =>
      pinned ? apiClient.lists.unpin({ listId: list.id }) : apiClient.lists.pin({ listId: list.id }),
    onSuccess: async (_data, { list, pinned }) => {
      toast.success(pinned ? m.lists_toast_unpinned({ name: list.name }) : m.lists_toast_pinned({ name: list.name }));
      await invalidate(lists(), apiQueryUtils.lists.get.key());
    },
    onError: (error) => toast.error(errorText(error, m.lists_pin_limit())),
  });

  const share = useMutation({
    mutationFn: ({ list, accountId }: { list: Named; accountId: string }) =>
      apiClient.lists.share({ id: list.id, targetAccountId: accountId }),
    onSuccess: async (_data, { accountId }) => {
      toast.success(m.lists_toast_shared({ name: accountName(teams, accountId) }), {
        description: m.lists_share_hint(),
      });
      await afterShare();
    },
    onError: (error) => toast.error(errorText(error, m.lists_share_error())),
  });

  const unshare = useMutation({
    mutationFn: ({ list, accountId }: { list: Named; accountId: string; then?: () => void }) =>
      apiClient.lists.unshare({ id: list.id, targetAccountId: accountId }),
    onSuccess: async (_data, { accountId, then }) => {
      toast.success(m.lists_toast_unshared({ name: accountName(teams, accountId) }));
      await afterShare();
      then?.();
    },
    onError: (error) => toast.error(errorText(error, m.lists_unshare_error())),
  });

  const remove = useMutation({
    mutationFn: (list: Named) => apiClient.lists.remove({ ids: [list.id] }),
    onSuccess: async ({ removed }) => {
      toast.success(m.lists_toast_deleted(counted(removed)));
      onDeleted?.();
      await invalidate(lists());
    },
    onError: (error) => toast.error(errorText(error, m.lists_delete_error())),
  });

  const removeFlow = async (list: Named) => {
    const yes = await confirm({
      title: list.name ? m.lists_delete_title({ name: list.name }) : m.lists_delete_title_unnamed(),
      description: m.lists_delete_body(),
      confirmLabel: m.lists_delete(),
      variant: "danger",
    });
    if (yes) remove.mutate(list);
  };

  return { pin, share, unshare, remove, removeFlow };
}
