import { m } from "../messages";
import styles from "./ScoreRing.module.css";

/** The colour token of a relationship score: banded at 80, 60 and 40; no score is the border colour. */
export function scoreColorToken(score: number | null | undefined): string {
  if (score === null || score === undefined) return "var(--color-border)";
  if (score >= 80) return "var(--color-success)";
  if (score >= 60) return "var(--color-accent)";
  if (score >= 40) return "var(--color-warning)";
  return "var(--color-danger)";
}

/**
 * The current value of a design token on the root element, trimmed. Takes "var(--x)", "--x" or "x";
 * an empty value, or no document at all, gives `fallback`.
 */
export function cssVar(name: string, fallback: string): string {
  if (typeof document === "undefined") return fallback;
  const inner = /^var\((.*)\)$/.exec(name.trim())?.[1]?.trim() ?? name.trim();
  const property = inner.startsWith("--") ? inner : `--${inner}`;
  const value = getComputedStyle(document.documentElement).getPropertyValue(property).trim();
  return value || fallback;
}

// A token without a value draws in this colour, as the chart colours do.
const UNSET_TOKEN = "#17b26a";
const withFallback = (token: string) => token.replace(/\)$/, `, ${UNSET_TOKEN})`);

export type ScoreRingProps = {
  /** 0 to 100, or none. */
  score: number | null | undefined;
  size?: number;
  showLabel?: boolean;
};

/**
 * A relationship score as a ring filled clockwise from the top. Plain SVG: tables draw dozens at
 * once, and a chart object per row would cost more than the row itself.
 */
export function ScoreRing({ score, size = 28, showLabel = true }: ScoreRingProps) {
  const hasScore = score !== null && score !== undefined;
  const value = hasScore ? Math.min(100, Math.max(0, score)) : 0;
  // Inner radius 68 % of the outer one: the stroke runs along the middle of the band.
  const outer = size / 2;
  const width = outer * 0.32;
  const radius = outer - width / 2;
  const circumference = 2 * Math.PI * radius;
  const label = hasScore ? m.score_ring_label({ score: String(score) }) : m.score_ring_none();
  return (
    <span className={styles.ring} role="img" aria-label={label}>
      <svg width={size} height={size} viewBox={`0 0 ${size} ${size}`} aria-hidden="true" focusable="false">
        <circle
          cx={outer}
          cy={outer}
          r={radius}
          fill="none"
          strokeWidth={width}
          style={{ stroke: withFallback("var(--color-border)") }}
        />
        {value > 0 && (
          <circle
            className={styles.value}
            cx={outer}
            cy={outer}
            r={radius}
            fill="none"
            strokeWidth={width}
            strokeDasharray={`${(value / 100) * circumference} ${circumference}`}
            transform={`rotate(-90 ${outer} ${outer})`}
            style={{ stroke: withFallback(scoreColorToken(score)) }}
          />
        )}
      </svg>
      {showLabel && (
        <span className={styles.label} aria-hidden="true">
          {hasScore ? (
            <>
              {score}
              <span className={styles.faint}> / 100</span>
            </>
          ) : (
            <span className={styles.faint}>–</span>
          )}
        </span>
      )}
    </span>
  );
}
