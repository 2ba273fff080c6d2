import type { ReactNode } from "react";
import styles from "./profile.module.css";

export interface DetailRow {
  key: string;
  label: ReactNode;
  value: ReactNode;
}

/** Label and value rows: the label muted at the left, the value right-aligned, wrapping anywhere. */
export function DetailRows({ items }: { items: readonly DetailRow[] }) {
  return (
    <dl className={styles.detailRows}>
      {items.map((item) => (
        <div key={item.key} className={styles.detailRow}>
          <dt className={styles.detailLabel}>{item.label}</dt>
          <dd className={styles.detailValue}>{item.value}</dd>
        </div>
      ))}
    </dl>
  );
}
