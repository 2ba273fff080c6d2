import { useEffect, useState } from "react";
import { apiClient } from "../../api";

const DELAY_MS = 200;

export interface LegalSuggestion {
  id: string;
  name: string;
  recordStatus: "provisional" | "verified";
}

/**
 * Organisations to merge with, asked 200 ms after the last change of the text; an empty text
 * empties the list at once, and an answer to an older text is dropped.
 */
export function useLegalSuggest(text: string, excludeId: string, active: boolean) {
  const [results, setResults] = useState<LegalSuggestion[]>([]);
  const [loading, setLoading] = useState(false);
  useEffect(() => {
    const q = text.trim();
    if (!active || !q) {
      setResults([]);
      setLoading(false);
      return;
    }
    let current = true;
    const timer = setTimeout(() => {
      setLoading(true);
      apiClient.legalOrganisations
        .suggest({ q, excludeLegalOrganisationId: excludeId, limit: 8 })
        .then((answer) => current && setResults(answer))
        .catch(() => current && setResults([]))
        .finally(() => current && setLoading(false));
    }, DELAY_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [text, excludeId, active]);
  return { results, loading };
}
