import { m } from "../../messages";
import { cssVar, type BadgeTone } from "../../ui";

// The profile screens' shared rules: the score band and the chip colours of a tag.

export interface ScoreBand {
  label: string;
  tone: BadgeTone;
}

/** A relationship score as a band: banded at 80, 60 and 40, none when there is no score. */
export function scoreBand(score: number | null | undefined): ScoreBand {
  if (score === null || score === undefined) return { label: m.score_band_none(), tone: "neutral" };
  if (score >= 80) return { label: m.score_band_very_strong(), tone: "green" };
  if (score >= 60) return { label: m.score_band_strong(), tone: "teal" };
  if (score >= 40) return { label: m.score_band_medium(), tone: "orange" };
  return { label: m.score_band_weak(), tone: "red" };
}

export interface ChipColours {
  background: string;
  color: string;
}

const NEUTRAL: ChipColours = { background: "var(--chip-neutral-bg)", color: "var(--chip-neutral-text)" };

/** A tag's chip colours from the tokens of its colour name; a name without tokens gives the neutral chip. */
export function tagColors(color: string | null | undefined): ChipColours {
  const name = color?.trim().toLowerCase() ?? "";
  // Only a plain name can name a token; anything else never reaches the style.
  if (!/^[a-z]+$/.test(name)) return NEUTRAL;
  const background = `--chip-${name}-bg`;
  const text = `--chip-${name}-text`;
  if (!cssVar(background, "") || !cssVar(text, "")) return NEUTRAL;
  return { background: `var(${background})`, color: `var(${text})` };
}

/** Suggestions a tag editor offers for the typed text: not on the record, containing the text. */
export function tagCandidates(
  suggestions: readonly { name: string; color?: string | null }[],
  tags: readonly { name: string }[],
  text: string,
) {
  const typed = text.trim().toLowerCase();
  return suggestions
    .filter((s) => !tags.some((t) => t.name === s.name))
    .filter((s) => !typed || s.name.toLowerCase().includes(typed))
    .slice(0, 8);
}

/** Whether the typed text needs a row of its own to create a new tag. */
export function offersCreate(candidates: readonly { name: string }[], text: string): boolean {
  const typed = text.trim().toLowerCase();
  return typed !== "" && !candidates.some((c) => c.name.toLowerCase() === typed);
}

export interface EmailAddress {
  id: string;
  email: string;
  isPrimary?: boolean;
}

/** The primary address first, then the others by address in locale order. */
export function orderedEmails<T extends EmailAddress>(emails: readonly T[]): T[] {
  return [...emails].sort(
    (a, b) => Number(!!b.isPrimary) - Number(!!a.isPrimary) || a.email.localeCompare(b.email, undefined),
  );
}

/** A failure's own message when it has one, else the screen's fixed text. */
