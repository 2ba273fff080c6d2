import { apiQueryUtils } from "../../api";
import { useSuggestQuery } from "../../kits/useSuggestQuery";

const DELAY_MS = 200;

export interface LegalSuggestion {
  id: string;
  name: string;
  recordStatus: "provisional" | "verified";
}

/** Organisations to merge with, asked 200 ms after the last change of the text. */
export function useLegalSuggest(text: string, excludeId: string, active: boolean) {
  return useSuggestQuery(text, {
    enabled: active,
    delayMs: DELAY_MS,
    query: (q) =>
      apiQueryUtils.legalOrganisations.suggest.queryOptions({
        input: { q, excludeLegalOrganisationId: excludeId, limit: 8 },
      }),
  });
}
