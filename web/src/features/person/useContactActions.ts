import { useMutation, useQueryClient } from "@tanstack/react-query";
import type { PersonContactChange } from "@pylo/contract";
import { apiClient, apiQueryUtils, errorText } from "../../api";
import { confirm } from "../../kits/feedback/confirm";
import { toast } from "../../kits/feedback/toast";
import { m } from "../../messages";
import { addEmailFlow } from "./emailFlow";

export const SUGGESTION_LIMIT = 8;

/** E-mail and phone changes of the contact card; a revealed employer is handed to `onCompanySuggestion`. */
export function useContactActions(personId: string, onCompanySuggestion: (company: string) => void) {
  const queryClient = useQueryClient();
  const invalidate = (queryKey: readonly unknown[]) => queryClient.invalidateQueries({ queryKey });
  const refreshPerson = () => invalidate(apiQueryUtils.people.get.key());
  const saveFailed = (error: unknown) => toast.error(errorText(error, m.person_save_failed()));
  const plain = { onSuccess: refreshPerson, onError: saveFailed };

  const suggestQuery = (q: string) =>
    apiQueryUtils.people.suggestEmails.queryOptions({
      input: { q, excludePersonId: personId, limit: SUGGESTION_LIMIT },
    });
  const suggest = (q: string) => queryClient.fetchQuery(suggestQuery(q));

  const addEmail = useMutation({ mutationFn: (email: string) => apiClient.people.addEmail({ personId, email }) });
  const claimEmail = useMutation({
    mutationFn: (email: string) => apiClient.people.claimCompanyEmail({ personId, email }),
  });
  const afterChange = async (change: PersonContactChange, claimed: boolean) => {
    await refreshPerson();
    if (claimed && change.companyName) {
      toast.success(m.person_email_claimed({ name: change.companyName }));
      await invalidate(apiQueryUtils.companies.list.key());
    }
    if (change.mergedFrom) {
      toast.success(m.person_email_merged({ name: change.mergedFrom }));
      await invalidate(apiQueryUtils.people.list.key());
    }
    if (change.companySuggestion) onCompanySuggestion(change.companySuggestion.name);
  };
  const add = async (typed: string) => {
    try {
      const result = await addEmailFlow(typed, {
        suggest,
        confirm,
        addEmail: addEmail.mutateAsync,
        claimCompanyEmail: claimEmail.mutateAsync,
      });
      if (result.kind !== "declined") await afterChange(result.change, result.kind === "claimed");
    } catch (error) {
      saveFailed(error);
    }
  };

  const removeEmail = useMutation({ mutationFn: (id: string) => apiClient.people.removeEmail({ id }), ...plain });
  const setPrimary = useMutation({ mutationFn: (id: string) => apiClient.people.setPrimaryEmail({ id }), ...plain });
  const addPhone = useMutation({
    mutationFn: (phone: string) => apiClient.people.addPhone({ personId, phone }),
    ...plain,
  });
  const removePhone = useMutation({ mutationFn: (id: string) => apiClient.people.removePhone({ id }), ...plain });

  return {
    suggestEmails: suggestQuery,
    addEmail: (email: string) => void add(email),
    removeEmail: (id: string) => removeEmail.mutate(id),
    setPrimaryEmail: (id: string) => setPrimary.mutate(id),
    addPhone: (phone: string) => addPhone.mutate(phone),
    removePhone: (id: string) => removePhone.mutate(id),
  };
}
