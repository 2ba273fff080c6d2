import { useMutation, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import type { RecordField } from "@pylo/contract";
import { apiClient, apiQueryUtils, errorText } from "../../api";
import { toast } from "../../kits/feedback/toast";
import { m } from "../../messages";
import { promptText } from "../../platform";
import type { AttributeDefinition } from "../../kits/filters/AddColumnButton";
import { attributeEditText, attributeInput } from "./attributeInput";

type ProfileField = "displayName" | "birthday" | "metNote" | "introducedBy";

/** The profile's changes to names, dates, notes, tags, attributes and the own record. */
export function usePersonActions(personId: string) {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const invalidate = (...keys: readonly unknown[][]) =>
    Promise.all(keys.map((queryKey) => queryClient.invalidateQueries({ queryKey })));
  const refreshPerson = () => invalidate(apiQueryUtils.people.get.key());
  const saveFailed = (error: unknown) => toast.error(errorText(error, m.person_save_failed()));
  const saved = async () => {
    toast.success(m.person_saved());
    await refreshPerson();
  };

  const update = useMutation({
    mutationFn: ({ field, value }: { field: ProfileField; value: string | null }) =>
      apiClient.people.updateProfile({ id: personId, [field]: value }),
    onSuccess: saved,
    onError: saveFailed,
  });

  const refreshTags = () =>
    invalidate(apiQueryUtils.people.get.key({ input: { id: personId } }), apiQueryUtils.tags.list.key());
  const assignTag = useMutation({
    mutationFn: (name: string) => apiClient.tags.assign({ personId, name }),
    onSuccess: refreshTags,
    onError: () => toast.error(m.person_tag_add_error()),
  });
  const unassignTag = useMutation({
    mutationFn: (tagId: string) => apiClient.tags.unassign({ personId, tagId }),
    onSuccess: refreshTags,
    onError: () => toast.error(m.person_tag_remove_error()),
  });

  const createAttribute = useMutation({
    mutationFn: (def: AttributeDefinition) =>
      apiClient.customFields.create({
        subjectType: "person",
        scope: "record",
        key: def.key,
        label: def.label,
        dataType: def.dataType,
        options: def.options,
      }),
    onSuccess: async () => {
      toast.success(m.attr_create());
      await refreshPerson();
    },
    onError: saveFailed,
  });
  const setAttribute = useMutation({
    mutationFn: ({ fieldId, value }: { fieldId: string; value: string | number | string[] | null }) =>
      apiClient.customFields.setValue({ fieldId, subjectId: personId, value }),
    onSuccess: saved,
    onError: saveFailed,
  });
  const editAttribute = (field: RecordField) => {
    const answer = promptText(field.label, attributeEditText(field));
    if (answer === null) return;
    const input = attributeInput(field, answer);
    if ("error" in input) toast.error(input.error);
    else setAttribute.mutate({ fieldId: field.id, value: input.value });
  };

  const claim = useMutation({
    mutationFn: (target: string | null) => apiClient.me.claim({ personId: target }),
    onSuccess: async (answer, target) => {
      toast.success(target ? m.person_claim_done() : m.person_claim_removed());
      await invalidate(
        apiQueryUtils.me.identity.key(),
        apiQueryUtils.me.claimSuggestions.key(),
        apiQueryUtils.people.list.key(),
        apiQueryUtils.people.total.key(),
      );
      if (answer.personId && answer.personId !== personId) {
        void navigate({ to: "/personen/$personId", params: { personId: answer.personId }, replace: true });
      }
    },
    onError: () => toast.error(m.person_claim_failed()),
  });

  return {
    saveField: (field: ProfileField, value: string | null) => update.mutate({ field, value }),
    updateBusy: update.isPending,
    addTag: (name: string) => assignTag.mutate(name),
    removeTag: (tagId: string) => unassignTag.mutate(tagId),
    tagsBusy: assignTag.isPending || unassignTag.isPending,
    createAttribute: (def: AttributeDefinition) => createAttribute.mutate(def),
    createAttributeBusy: createAttribute.isPending,
    editAttribute,
    attributeBusy: setAttribute.isPending,
    claim: (target: string | null) => claim.mutate(target),
    claimBusy: claim.isPending,
  };
}
