import type { ReactNode } from "react";
import styles from "./wizard.module.css";

interface Props {
  icon: ReactNode;
  title: string;
  text: string;
  chosen?: boolean;
  badge?: ReactNode;
  onChoose: () => void;
}

/** A large choice button of the wizard and the first-view card; the chosen one stays marked. */
export function ChoiceTile({ icon, title, text, chosen = false, badge, onChoose }: Props) {
  return (
    <button
      type="button"
      className={`${styles.tile} ${chosen ? styles.tileChosen : ""}`}
      aria-pressed={chosen}
      onClick={onChoose}
    >
      <span className={styles.tileIcon}>{icon}</span>
      <span className={styles.tileTitle}>
        {title}
        {badge}
      </span>
      <span className={styles.tileText}>{text}</span>
    </button>
  );
}
