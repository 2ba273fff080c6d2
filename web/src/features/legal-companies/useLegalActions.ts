import { useMutation, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import { apiClient, apiQueryUtils, errorText } from "../../api";
import { confirm } from "../../kits/feedback/confirm";
import { toast } from "../../kits/feedback/toast";
import { m } from "../../messages";
import { legalEnrichRequest, type LegalEnrichRequest } from "../../kits/enrich/enrichRules";

/** Enrichment and merge of one legal organisation, with their dialogs' open state. */
export function useLegalActions(legalOrgId: string, enrichDomain: string | null) {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const [enrichOpen, setEnrichOpen] = useState(false);
  const [mergeOpen, setMergeOpen] = useState(false);
  const refresh = () => queryClient.invalidateQueries({ queryKey: apiQueryUtils.legalOrganisations.key() });

  const enrich = useMutation({
    mutationFn: (request: LegalEnrichRequest) => apiClient.legalOrganisations.enrich(request),
    onSuccess: async () => {
      toast.success(m.legal_enrich_success());
      setEnrichOpen(false);
      await refresh();
    },
    onError: (error) => toast.error(errorText(error, m.company_enrich_error())),
  });

  const merge = useMutation({
    mutationFn: ({ keep, drop }: { keep: string; drop: string }) =>
      apiClient.legalOrganisations.mergeDirect({ keepLegalOrganisationId: keep, dropLegalOrganisationId: drop }),
    onSuccess: async ({ keptLegalOrganisationId }) => {
      toast.success(m.legal_merged());
      setMergeOpen(false);
      // Move first: the organisation that went no longer exists, and a refresh of it would fail.
      if (keptLegalOrganisationId !== legalOrgId) {
        await navigate({
          to: "/legal-companies/$legalOrgId",
          params: { legalOrgId: keptLegalOrganisationId },
          replace: true,
        });
      }
      await refresh();
    },
    onError: (error) => toast.error(errorText(error, m.toast_company_merge_error())),
  });

  const submitEnrich = (typedDomain: string, tips: string, note: string) => {
    const request = legalEnrichRequest(legalOrgId, !!enrichDomain, typedDomain, tips, note);
    if (!request) return false;
    enrich.mutate(request);
    return true;
  };

  const mergeFlow = async (keep: { id: string; name: string }, drop: { id: string; name: string }) => {
    const yes = await confirm({
      title: m.legal_merge_title(),
      description: m.legal_merge_confirm({ name: drop.name }),
      confirmLabel: m.bulk_merge(),
    });
    if (yes) merge.mutate({ keep: keep.id, drop: drop.id });
  };

  return {
    enrichOpen,
    setEnrichOpen,
    mergeOpen,
    setMergeOpen,
    enrichBusy: enrich.isPending,
    mergeBusy: merge.isPending,
    submitEnrich,
    mergeFlow,
  };
}
