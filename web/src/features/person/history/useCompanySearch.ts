import { apiQueryUtils } from "../../../api";
import { useSuggestQuery } from "../../../kits/useSuggestQuery";

export const SEARCH_DELAY_MS = 180;
const RESULTS = 8;

export interface CompanyHit {
  id: string;
  name: string;
}

/**
 * The account's companies matching the typed text, asked 180 ms after the last keystroke while
 * the menu is open; a failed search finds nothing.
 */
export function useCompanySearch(text: string, open: boolean) {
  const { results, loading } = useSuggestQuery(text, {
    enabled: open,
    delayMs: SEARCH_DELAY_MS,
    query: (search) => apiQueryUtils.companies.list.queryOptions({ input: { search, limit: RESULTS, offset: 0 } }),
  });
  return { hits: results.map((r): CompanyHit => ({ id: r.id, name: r.name })), loading };
}
