import type { RulePreview as Preview } from "@pylo/contract";
import { counted, m } from "../../messages";
import styles from "./wizard.module.css";

/** "{count} Treffer" and the sample names; "…" when there are more matches than names. */
export function RulePreview({ preview, pending }: { preview?: Preview; pending: boolean }) {
  if (pending) return <p className={styles.previewLine}>{`${m.lists_preview()} …`}</p>;
  if (!preview) return null;
  const names = preview.sample.map((s) => s.name).join(", ");
  const more = preview.count > preview.sample.length ? " …" : "";
  return (
    <div className={styles.previewBox} role="status">
      <strong>{m.lists_preview_count(counted(preview.count))}</strong>{" "}
      {preview.count === 0 ? m.lists_preview_none() : `${names}${more}`}
    </div>
  );
}
