import { currentLocale, type Locale } from "./locale";
import { m } from "./paraglide/messages.js";

// Typed numbers are read with the marks of the current language: German groups with points and
// separates decimals with a comma, English the other way round. Plain digits read the same in both.

export type NumberReading = { value: number } | { problem: "ambiguous" | "not_a_number" };

const MARKS: Record<Locale, { decimal: string; group: string }> = {
  de: { decimal: ",", group: "." },
  en: { decimal: ".", group: "," },
};

const otherLocale = (locale: Locale): Locale => (locale === "de" ? "en" : "de");

/** The number under one language's rules, or null when the text is not written that way. */
function readAs(text: string, locale: Locale): number | null {
  const { decimal, group } = MARKS[locale];
  const match = /^([+\-\u2212]?)([\d.,]+)$/.exec(text);
  if (!match) return null;
  const [whole, fraction, ...rest] = match[2].split(decimal);
  if (rest.length > 0 || fraction === "" || fraction?.includes(group)) return null;
  // Group marks only between full groups of three, so "12.5" in German is no number at all.
  const grouped = whole.includes(group);
  if (grouped && !new RegExp(`^\\d{1,3}(\\${group}\\d{3})+$`).test(whole)) return null;
  const digits = grouped ? whole.split(group).join("") : whole;
  if (digits === "" && fraction === undefined) return null;
  const sign = match[1] === "+" ? "" : match[1] && "-";
  const value = Number(`${sign}${digits || "0"}.${fraction ?? "0"}`);
  return Number.isFinite(value) ? value : null;
}

/**
 * A number as the user typed it. Text that only the other language would read as a number
 * ("12.5" in German, "1,5" in English) is ambiguous: refused rather than guessed.
 */
export function readTypedNumber(typed: string, locale: Locale = currentLocale()): NumberReading {
  const text = typed.trim();
  const value = readAs(text, locale);
  // English screens show whole numbers grouped with points ("250.000"), so a point before three
  // digits may be the figure as shown rather than a decimal mark.
  const asShown = locale === "en" && text.includes(".") ? readAs(text, "de") : null;
  if (value !== null && (asShown === null || asShown === value)) return { value };
  return { problem: readAs(text, otherLocale(locale)) === null ? "not_a_number" : "ambiguous" };
}

/** What to tell the user about a typed number that was not read, for the attribute named `label`. */
export function numberProblem(problem: "ambiguous" | "not_a_number", label: string): string {
  return problem === "ambiguous" ? m.number_ambiguous({ label }) : m.number_needed({ label });
}

/** A number for an editor: written as the current language writes it, and read back unchanged. */
export function editableNumber(value: number, locale: Locale = currentLocale()): string {
  const { decimal, group } = MARKS[locale];
  // The shortest text that reads back to the same double; exponents only outside ±1e-7…1e21.
  const plain = String(value);
  if (/e/i.test(plain)) return plain;
  const [, sign, whole, fraction] = /^(-?)(\d+)(?:\.(\d+))?$/.exec(plain)!;
  const groupedWhole = whole.replace(/\B(?=(\d{3})+$)/g, group);
  // "1.234" would read as the figure shown for 1234; a fourth decimal keeps it a decimal in English.
  const digits = locale === "en" && fraction?.length === 3 && whole.length <= 3 ? `${fraction}0` : fraction;
  return `${sign}${groupedWhole}${digits ? decimal + digits : ""}`;
}
