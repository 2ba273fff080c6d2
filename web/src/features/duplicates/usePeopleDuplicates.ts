import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import type { MergeCandidateEntry, MergeDecideInput } from "@pylo/contract";
import { apiClient, apiQueryUtils } from "../../api";
import { toast } from "../../kits/feedback/toast";
import { m } from "../../messages";
import { keptSide } from "./peopleDuplicatesModel";

function useDecision(afterDecision: () => Promise<void>, onSuccess: () => void, onError: () => void) {
  return useMutation({
    mutationFn: (input: MergeDecideInput) => apiClient.merges.decide(input),
    onSuccess: async () => {
      onSuccess();
      await afterDecision();
    },
    onError,
  });
}

/** The open candidates, the selected one with its kept side, and the two decisions. */
export function usePeopleDuplicates() {
  const queryClient = useQueryClient();
  const candidates = useQuery(apiQueryUtils.merges.list.queryOptions({ input: {} }));
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [kept, setKept] = useState<Record<string, string>>({});

  const selected = candidates.data?.find((c) => c.id === selectedId) ?? null;
  const keptId = (c: MergeCandidateEntry) => keptSide(c, kept[c.id]);
  const swap = (c: MergeCandidateEntry) =>
    setKept((all) => ({ ...all, [c.id]: keptId(c) === c.a.id ? c.b.id : c.a.id }));

  const afterDecision = async () => {
    const keys = [apiQueryUtils.merges.list.key(), apiQueryUtils.merges.total.key(), apiQueryUtils.people.total.key()];
    for (const queryKey of keys) await queryClient.invalidateQueries({ queryKey });
    setSelectedId(null);
  };
  const merge = useDecision(
    afterDecision,
    () => toast.success(m.duplicates_merged()),
    () => toast.error(m.duplicates_merge_failed()),
  );
  const reject = useDecision(
    afterDecision,
    () => toast(m.duplicates_kept_apart()),
    () => toast.error(m.duplicates_reject_failed()),
  );

  return {
    candidates,
    selected,
    select: setSelectedId,
    keptId,
    swap,
    merge: (c: MergeCandidateEntry) => merge.mutate({ decision: "merge", candidateId: c.id, keepPersonId: keptId(c) }),
    reject: (c: MergeCandidateEntry) => reject.mutate({ decision: "reject", candidateId: c.id }),
    merging: merge.isPending,
    rejecting: reject.isPending,
  };
}
