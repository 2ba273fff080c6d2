import { useMutation, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import { apiClient, apiQueryUtils, errorText } from "../../api";
import { toast } from "../../kits/feedback/toast";
import { m } from "../../messages";
import { companyEnrichRequest, type CompanyEnrichRequest } from "../../kits/enrich/enrichRules";
import { refreshCompanies } from "../../kits/companyChanges";

/** The enrichment dialog's state and request; a company resolved by its domain opens in place of this one. */
export function useEnrichCompany(companyId: string, domain: string | null) {
  const [open, setOpen] = useState(false);
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const enrich = useMutation({
    mutationFn: (request: CompanyEnrichRequest) => apiClient.companies.enrich(request),
    onSuccess: async (answer) => {
      toast.success(answer.queued ? m.company_enrich_queued() : m.company_enrich_linked());
      setOpen(false);
      await Promise.all([
        queryClient.invalidateQueries({ queryKey: apiQueryUtils.companies.get.key() }),
        refreshCompanies(queryClient),
      ]);
      if (answer.companyLocalId && answer.companyLocalId !== companyId) {
        void navigate({ to: "/companies/$companyId", params: { companyId: answer.companyLocalId }, replace: true });
      }
    },
    onError: (error) => toast.error(errorText(error, m.company_enrich_error())),
  });
  const submit = (typedDomain: string, tips: string) => {
    const request = companyEnrichRequest(companyId, domain !== null && domain !== "", typedDomain, tips);
    if (!request) return false;
    enrich.mutate(request);
    return true;
  };
  return { open, setOpen, busy: enrich.isPending, submit };
}
