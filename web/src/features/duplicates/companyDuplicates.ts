import type { CompanyDuplicatePair } from "@pylo/contract";
import { m } from "../../messages";
import type { BadgeTone } from "../../ui";

// The company duplicates screen's rules: which side is kept at first, and how a pair is labelled.

/** The side with more people is kept at first; `a` when both have as many. */
export function initialKeep(pair: CompanyDuplicatePair): string {
  return pair.b.personCount > pair.a.personCount ? pair.b.id : pair.a.id;
}

export function pairTone(score: number): BadgeTone {
  return score >= 0.95 ? "green" : "orange";
}

export const percent = (score: number) => String(Math.round(score * 100));

export function reasonLabel(reason: string): string {
  return reason === "domain" ? m.dupes_same_domain() : m.dupes_same_name();
}
