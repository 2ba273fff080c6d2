import type { CSSProperties, ReactNode } from "react";
import styles from "./FactGrid.module.css";

export type Fact = {
  key: string;
  icon?: ReactNode;
  label: ReactNode;
  value: ReactNode;
};

/** The facts rise in one after another, the first after `firstMs`, the last after `lastMs`. */
export type FactEntrance = { firstMs: number; lastMs: number };

export function factDelayMs(index: number, count: number, { firstMs, lastMs }: FactEntrance): number {
  return count > 1 ? firstMs + ((lastMs - firstMs) * index) / (count - 1) : firstMs;
}

export function FactGrid({ facts, entrance }: { facts: readonly Fact[]; entrance?: FactEntrance }) {
  return (
    <dl className={styles.grid}>
      {facts.map((fact, index) => (
        <div
          key={fact.key}
          className={entrance ? `${styles.fact} ${styles.entering}` : styles.fact}
          style={entrance && ({ "--fact-delay": `${factDelayMs(index, facts.length, entrance)}ms` } as CSSProperties)}
        >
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
