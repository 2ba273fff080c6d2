import type { CSSProperties, ReactNode } from "react";
import styles from "./Card.module.css";

export type CardProps = {
  title?: ReactNode;
  action?: ReactNode;
  /** No inner spacing, for content that runs to the edges (tables, lists). */
  flush?: boolean;
  className?: string;
  style?: CSSProperties;
  children?: ReactNode;
};

export function Card({ title, action, flush = false, className, style, children }: CardProps) {
  const hasHeader = title != null || action != null;
  return (
    <section className={[styles.card, !flush && styles.padded, className].filter(Boolean).join(" ")} style={style}>
      {hasHeader && (
        <div className={styles.header}>
          {title != null && <h2 className={styles.title}>{title}</h2>}
          {action != null && <div className={styles.action}>{action}</div>}
        </div>
      )}
      {children}
    </section>
  );
}
