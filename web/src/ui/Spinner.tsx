import { m } from "../messages";
import styles from "./Spinner.module.css";

export type SpinnerProps = {
  size?: number;
  /** Accessible name; by default the plain loading word. */
  label?: string;
  className?: string;
};

export function Spinner({ size = 16, label, className }: SpinnerProps) {
  return (
    <span
      role="status"
      aria-label={label ?? m.ui_spinner_label()}
      className={className ? `${styles.spinner} ${className}` : styles.spinner}
      style={{ width: size, height: size }}
    />
  );
}
