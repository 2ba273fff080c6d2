import { useMutation, useQueryClient } from "@tanstack/react-query";
import type { CustomFieldEntry, SubjectType } from "@pylo/contract";
import { apiClient, apiQueryUtils } from "../../api";
import { confirm } from "../../kits/feedback/confirm";
import { toast } from "../../kits/feedback/toast";
import { formatCount, m } from "../../messages";
import type { AttributeDefinition } from "../../kits/filters/AddColumnButton";
import { saveFailed, useListRefresh } from "./useListDetailActions";

type Value = string | number | null;

interface Options {
  listId: string;
  subject: SubjectType;
  fields: readonly CustomFieldEntry[];
  clearSelection: () => void;
  /** Shows a new attribute's column in the displayed view. */
  showColumn: (key: string) => void;
}

/** Creating and archiving the list's attributes and setting their values, one or many at a time. */
export function useAttributeActions({ listId, subject, fields, clearSelection, showColumn }: Options) {
  const queryClient = useQueryClient();
  const refresh = useListRefresh(listId);
  const refreshFields = () => queryClient.invalidateQueries({ queryKey: apiQueryUtils.customFields.list.key() });

  const create = useMutation({
    mutationFn: ({ definition }: { definition: AttributeDefinition; asColumn: boolean }) =>
      // The list is named for both scopes: a record attribute lives in the list's account.
      apiClient.customFields.create({
        subjectType: subject,
        listId,
        scope: definition.scope,
        key: definition.key,
        label: definition.label,
        dataType: definition.dataType,
        options: definition.options ?? [],
      }),
    onSuccess: async (created, { asColumn }) => {
      if (asColumn) {
        showColumn(`custom.${created.id}`);
        toast.success(m.addcol_create(), { description: created.label });
      } else toast.success(m.attr_create());
      await Promise.all([refreshFields(), refresh()]);
    },
    onError: saveFailed,
  });

  const archive = useMutation({
    mutationFn: (id: string) => apiClient.customFields.archive({ id }),
    onSuccess: async () => {
      toast.success(m.attr_archive(), { description: m.attr_archived_hint() });
      await Promise.all([refreshFields(), refresh()]);
    },
  });
  /** Says what archiving touches first; a failed look-up archives nothing. */
  const archiveFlow = async (id: string) => {
    let impact;
    try {
      impact = await apiClient.customFields.archiveImpact({ id });
    } catch {
      return;
    }
    const yes = await confirm({
      title: m.attr_archive_title({ label: fields.find((f) => f.id === id)?.label ?? "?" }),
      description: m.attr_archive_body({
        lists: formatCount(impact.lists.length),
        views: formatCount(impact.views.length),
        values: formatCount(impact.valueCount),
      }),
      confirmLabel: m.attr_archive(),
    });
    if (yes) archive.mutate(id);
  };

  const listOf = (fieldId: string) => (fields.find((f) => f.id === fieldId)?.scope === "list" ? { listId } : {});

  const setValue = useMutation({
    mutationFn: ({ fieldId, subjectId, value }: { fieldId: string; subjectId: string; value: Value }) =>
      apiClient.customFields.setValue({ fieldId, subjectId, value, ...listOf(fieldId) }),
    onSuccess: () => queryClient.invalidateQueries({ queryKey: apiQueryUtils.lists.get.key() }),
    onError: saveFailed,
  });

  const setValueMany = useMutation({
    mutationFn: ({ fieldId, subjectIds, value }: { fieldId: string; subjectIds: string[]; value: Value }) =>
      apiClient.customFields.setValueMany({ fieldId, subjectIds, listId, value }),
    onSuccess: async ({ updated }) => {
      toast.success(m.bulk_values_set({ count: formatCount(updated) }));
      clearSelection();
      await refresh();
    },
    onError: saveFailed,
  });

  return { create, archiveFlow, archiving: archive.isPending, setValue, setValueMany };
}

export type AttributeActions = ReturnType<typeof useAttributeActions>;
