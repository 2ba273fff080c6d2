import type { HTMLAttributes } from "react";
import styles from "./Badge.module.css";
import tones from "./tones.module.css";

export type BadgeTone = "neutral" | "blue" | "purple" | "green" | "orange" | "teal" | "red";

const TONES: ReadonlySet<string> = new Set<BadgeTone>(["neutral", "blue", "purple", "green", "orange", "teal", "red"]);

export type BadgeProps = HTMLAttributes<HTMLSpanElement> & { tone?: BadgeTone };

export function Badge({ tone = "neutral", className, children, ...rest }: BadgeProps) {
  // A tone outside the known ones gives the plain pill rather than a wrong colour.
  const toneClass = TONES.has(tone) ? tones[tone] : undefined;
  return (
    <span {...rest} className={[styles.badge, toneClass, className].filter(Boolean).join(" ")}>
      {children}
    </span>
  );
}
