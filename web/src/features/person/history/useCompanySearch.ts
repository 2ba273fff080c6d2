import { useEffect, useState } from "react";
import { apiClient } from "../../../api";

export const SEARCH_DELAY_MS = 180;
const RESULTS = 8;

export interface CompanyHit {
  id: string;
  name: string;
}

/**
 * The account's companies matching the typed text, asked 180 ms after the last keystroke while
 * the menu is open (a newer keystroke cancels the pending search); a failed search finds nothing.
 */
export function useCompanySearch(text: string, open: boolean) {
  const [answer, setAnswer] = useState<{ search: string; hits: CompanyHit[] }>({ search: "", hits: [] });
  const search = text.trim();
  const active = open && search !== "";

  useEffect(() => {
    if (!active) return;
    let current = true;
    const timer = setTimeout(() => {
      apiClient.companies.list({ search, limit: RESULTS, offset: 0 }).then(
        (rows) => current && setAnswer({ search, hits: rows.map((r) => ({ id: r.id, name: r.name })) }),
        () => current && setAnswer({ search, hits: [] }),
      );
    }, SEARCH_DELAY_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [active, search]);

  const answered = answer.search === search;
  return {
    // An empty text has no results, at once; older results stay until the new ones arrive.
    hits: search === "" ? [] : answer.hits,
    loading: active && !answered,
  };
}
