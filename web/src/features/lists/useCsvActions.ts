import { useMutation } from "@tanstack/react-query";
import type { ImportRow } from "@pylo/contract";
import { apiClient } from "../../api";
import { isDesktop } from "../../kits/isDesktop";
import { toast } from "../../kits/feedback/toast";
import { currentLocale, formatCount, m } from "../../messages";
import { downloadText } from "../../platform";
import { saveFailed, useListRefresh } from "./useListDetailActions";

/** The list as a CSV download, and rows of a CSV file into the list. */
export function useCsvActions(listId: string, onImported: () => void) {
  const refresh = useListRefresh(listId);

  const exportCsv = useMutation({
    mutationFn: () => apiClient.lists.exportCsv({ id: listId, locale: currentLocale() }),
    onSuccess: ({ csv, filename, rows }) => {
      downloadText(filename, csv, "text/csv;charset=utf-8");
      // The desktop program saves into the download folder; a browser where its own settings say.
      const count = formatCount(rows);
      toast.success(isDesktop ? m.csv_exported_to_downloads({ rows: count }) : m.csv_exported({ rows: count }));
    },
    onError: () => toast.error(m.csv_export_failed()),
  });

  const importRows = useMutation({
    mutationFn: (rows: ImportRow[]) => apiClient.lists.importRows({ listId, rows }),
    onSuccess: async ({ imported, created, matched }) => {
      toast.success(
        m.csv_imported({
          imported: formatCount(imported),
          created: formatCount(created),
          matched: formatCount(matched),
        }),
      );
      onImported();
      await refresh();
    },
    onError: saveFailed,
  });

  return { exportCsv, importRows };
}
