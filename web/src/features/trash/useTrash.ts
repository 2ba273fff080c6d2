import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { apiClient, apiQueryUtils } from "../../api";
import { toast } from "../../app/toast";
import { m } from "../../messages";

export function useTrash() {
  const queryClient = useQueryClient();
  const entries = useQuery(apiQueryUtils.people.deleted.queryOptions({ input: {} }));
  const restore = useMutation({
    mutationFn: (id: string) => apiClient.people.restore({ suppressionIds: [id] }),
    onSuccess: async ({ restored }) => {
      toast.success(m.trash_restored({ count: restored }));
      await queryClient.invalidateQueries({ queryKey: apiQueryUtils.people.deleted.key() });
    },
    onError: () => toast.error(m.trash_restore_failed()),
  });
  return { entries, restore: restore.mutate, restoring: restore.isPending };
}
