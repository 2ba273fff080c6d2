import { useMutation } from "@tanstack/react-query";
import { useState } from "react";
import { apiClient, errorText } from "../../api";
import { toast } from "../../kits/feedback/toast";
import { m } from "../../messages";
import { useListRefresh } from "./useListDetailActions";

/**
 * Stages of the board: adding one, and moving a card. A moved card shows in its new column at
 * once and stays there while the move is saved and the list is read again; a failed move puts it back.
 */
export function useBoardActions(listId: string) {
  const refresh = useListRefresh(listId);
  const [moving, setMoving] = useState<ReadonlyMap<string, string | null>>(() => new Map());
  const settle = (subjectId: string) =>
    setMoving((current) => {
      const next = new Map(current);
      next.delete(subjectId);
      return next;
    });

  const createStage = useMutation({
    mutationFn: (name: string) => apiClient.lists.createStage({ listId, name }),
    onSuccess: async () => {
      toast.success(m.board_stage_created());
      await refresh();
    },
    onError: (error) => toast.error(errorText(error, m.board_stage_failed())),
  });

  const moveToStage = useMutation({
    mutationFn: ({ subjectId, stageId }: { subjectId: string; stageId: string | null }) =>
      apiClient.lists.moveToStage({ listId, subjectId, stageId }),
    onMutate: ({ subjectId, stageId }) => setMoving((current) => new Map(current).set(subjectId, stageId)),
    onSuccess: refresh,
    onError: () => toast.error(m.board_move_failed()),
    onSettled: (_data, _error, { subjectId }) => settle(subjectId),
  });

  return { createStage, moveToStage, moving };
}

export type BoardActions = ReturnType<typeof useBoardActions>;
