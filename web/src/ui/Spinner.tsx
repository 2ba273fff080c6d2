import styles from './Spinner.module.css';

export type SpinnerProps = {
  size?: number;
  label?: string;
  className?: string;
};

// The label is the same German word in both languages.
const DEFAULT_LABEL = 'Lädt';

export function Spinner({ size = 16, label = DEFAULT_LABEL, className }: SpinnerProps) {
  return (
    <span
      role="status"
      aria-label={label}
      className={className ? `${styles.spinner} ${className}` : styles.spinner}
      style={{ width: size, height: size }}
    />
  );
}
