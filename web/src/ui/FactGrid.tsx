import type { ReactNode } from "react";
import styles from "./FactGrid.module.css";

export type Fact = {
  key: string;
  icon?: ReactNode;
  label: ReactNode;
  value: ReactNode;
};

export function FactGrid({ facts }: { facts: readonly Fact[] }) {
  return (
    <dl className={styles.grid}>
      {facts.map((fact) => (
        <div key={fact.key} className={styles.fact}>
          {fact.icon != null && (
            <span className={styles.icon} aria-hidden="true">
              {fact.icon}
            </span>
          )}
          <div className={styles.body}>
            <dt className={styles.label}>{fact.label}</dt>
            <dd className={styles.value}>{fact.value}</dd>
          </div>
        </div>
      ))}
    </dl>
  );
}
