import type { BadgeTone } from "../../ui";

/** Green from 0.9, orange from 0.7, neutral below. */
export function candidateTone(score: number): BadgeTone {
  if (score >= 0.9) return "green";
  if (score >= 0.7) return "orange";
  return "neutral";
}

export const scorePercent = (score: number) => Math.round(score * 100);
