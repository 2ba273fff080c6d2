import type { StationFields, StationUpdateInput } from "@pylo/contract";
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { useCallback } from "react";
import { apiClient, apiQueryUtils, errorText } from "../../../api";
import { toast } from "../../../kits/feedback/toast";
import { m } from "../../../messages";

/** Adding, changing and removing a person's stations; each ends by reading the profile again. */
export interface StationChanges {
  /** Resolves whether the station was added. */
  add: (fields: StationFields) => Promise<boolean>;
  /** Rejects when the change failed, after the error toast. */
  update: (input: StationUpdateInput) => Promise<void>;
  remove: (factId: string) => void;
}

const failed = (error: unknown) => toast.error(errorText(error, m.person_save_failed()));

export function useStationChanges(personId: string): StationChanges {
  const queryClient = useQueryClient();
  const saved = useCallback(async () => {
    toast.success(m.person_saved());
    await queryClient.invalidateQueries({ queryKey: apiQueryUtils.people.get.key() });
  }, [queryClient]);
  const add = useMutation({
    mutationFn: (fields: StationFields) => apiClient.people.addStation({ personId, ...fields }),
    onSuccess: saved,
    onError: failed,
  });
  const remove = useMutation({
    mutationFn: (factId: string) => apiClient.people.removeStation({ factId }),
    onSuccess: saved,
    onError: failed,
  });
  const update = useCallback(
    async (input: StationUpdateInput) => {
      try {
        await apiClient.people.updateStation(input);
      } catch (error) {
        failed(error);
        throw error;
      }
      await saved();
    },
    [saved],
  );
  return {
    add: (fields) =>
      add.mutateAsync(fields).then(
        () => true,
        () => false,
      ),
    update,
    remove: remove.mutate,
  };
}
