import styles from "./profile.module.css";

/** A centred block: the title in bold, the hint muted below. */
export function EmptyState({ title, hint }: { title: string; hint?: string }) {
  return (
    <div className={styles.empty}>
      <strong>{title}</strong>
      {hint && <p className={styles.muted}>{hint}</p>}
    </div>
  );
}
