import { useId, type ReactNode } from "react";
import styles from "./Divider.module.css";

export function Divider({ label }: { label?: ReactNode }) {
  const labelId = useId();
  if (label == null || label === "") return <hr className={styles.rule} />;
  return (
    <div role="separator" aria-labelledby={labelId} className={styles.labelled}>
      <span id={labelId} className={styles.label}>
        {label}
      </span>
    </div>
  );
}
