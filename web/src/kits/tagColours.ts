import type { BadgeTone } from "../ui";

const TONES: ReadonlySet<string> = new Set(["blue", "purple", "green", "orange", "teal", "red"]);

export function tagTone(color: string | null | undefined): BadgeTone {
  return color && TONES.has(color) ? (color as BadgeTone) : "neutral";
}

export const chipColours = (tone: BadgeTone) => ({ bg: `var(--chip-${tone}-bg)`, color: `var(--chip-${tone}-text)` });
