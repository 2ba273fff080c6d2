import styles from "./LogoMark.module.css";

/** The product's mark: three strokes crossing in the middle of an ink tile. */
export function LogoMark({ size = 40 }: { size?: number }) {
  return (
    <span className={styles.tile} style={{ width: size, height: size }} aria-hidden="true">
      <svg
        width={size / 2}
        height={size / 2}
        viewBox="0 0 24 24"
        fill="none"
        stroke="currentColor"
        strokeWidth={2.4}
        strokeLinecap="round"
      >
        <path d="M12 3v18M4.206 7.5l15.588 9M4.206 16.5l15.588-9" />
      </svg>
    </span>
  );
}
