import type { QueryClient } from "@tanstack/react-query";
import { apiQueryUtils } from "../api";
import { m } from "../messages";
import { confirm } from "./feedback/confirm";

/** Every page and search of the companies list and its counts; after any change to companies. */
export function refreshCompanies(queryClient: QueryClient) {
  return Promise.all([
    queryClient.invalidateQueries({ queryKey: apiQueryUtils.companies.list.key() }),
    queryClient.invalidateQueries({ queryKey: apiQueryUtils.companies.total.key() }),
  ]);
}

/** Merging cannot be undone, so it is confirmed as deleting is. */
export function confirmMerge(keepName: string, dropName: string): Promise<boolean> {
  return confirm({
    title: m.company_dupes_confirm_title(),
    description: m.company_dupes_confirm_description({ keep: keepName, drop: dropName }),
    confirmLabel: m.bulk_merge(),
  });
}
