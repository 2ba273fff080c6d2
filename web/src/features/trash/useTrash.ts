import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { apiClient, apiQueryUtils } from "../../api";
import { toast } from "../../kits/feedback/toast";
import { formatCount, m } from "../../messages";

export function useTrash() {
  const queryClient = useQueryClient();
  const entries = useQuery(apiQueryUtils.people.deleted.queryOptions({ input: {} }));
  const restore = useMutation({
    mutationFn: (id: string) => apiClient.people.restore({ suppressionIds: [id] }),
    onSuccess: async ({ restored, refused }) => {
      if (restored > 0) toast.success(m.trash_restored({ count: restored }));
      if (refused.length > 0) toast.warning(m.trash_refused({ count: formatCount(refused.length) }));
      await queryClient.invalidateQueries({ queryKey: apiQueryUtils.people.deleted.key() });
    },
    onError: () => toast.error(m.trash_restore_failed()),
  });
  return { entries, restore: restore.mutate, restoring: restore.isPending };
}
