import type { MergeCandidateEntry } from "@pylo/contract";
import type { BadgeTone } from "../../ui";

/** Green from 0.9, orange from 0.7, neutral below. */
export function candidateTone(score: number): BadgeTone {
  if (score >= 0.9) return "green";
  if (score >= 0.7) return "orange";
  return "neutral";
}

export const scorePercent = (score: number) => Math.round(score * 100);

/** The people of a candidate the user may keep: merging gives the other card up, which must be their own. */
export function keepable(c: MergeCandidateEntry): string[] {
  return [...(c.can.keepA ? [c.a.id] : []), ...(c.can.keepB ? [c.b.id] : [])];
}

/** The side kept: the user's choice where it may be kept, else `a`, else the one that may. */
export function keptSide(c: MergeCandidateEntry, chosen: string | undefined): string {
  const allowed = keepable(c);
  if (chosen && allowed.includes(chosen)) return chosen;
  return allowed.includes(c.a.id) || allowed.length === 0 ? c.a.id : c.b.id;
}
