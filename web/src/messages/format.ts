import { currentLocale } from "./locale";

// Counts and dates follow German conventions in both languages ("12.398", "03. Feb. 2025").
const countFormat = new Intl.NumberFormat("de-DE");
const dateFormat = new Intl.DateTimeFormat("de-DE", { day: "2-digit", month: "short", year: "numeric" });

export function formatCount(value: number): string {
  return countFormat.format(value);
}

const DATE_ONLY = /^(\d{4})-(\d{2})-(\d{2})$/;

/** A bare calendar date ("2024-03-05") means that day wherever the user is, not midnight UTC. */
function toDate(value: Date | string | number): Date {
  if (value instanceof Date) return value;
  const day = typeof value === "string" ? DATE_ONLY.exec(value) : null;
  return day ? new Date(Number(day[1]), Number(day[2]) - 1, Number(day[3])) : new Date(value);
}

export function formatDate(value: Date | string | number): string {
  const date = toDate(value);
  return Number.isNaN(date.getTime()) ? "" : dateFormat.format(date);
}

/** The conventions of the current language, for the few texts that follow it. */
const languageTag = () => (currentLocale() === "en" ? "en-GB" : "de-DE");

/** A count for a message with singular and plural forms: `n` picks the form, `count` is shown. */
export function counted(n: number): { n: number; count: string } {
  return { n, count: formatCount(n) };
}

// Up to six places: what a user typed comes back as typed, a float's noise (0.1 + 0.2) does not.
const germanNumber = new Intl.NumberFormat("de-DE", { maximumFractionDigits: 6 });
const englishDecimal = new Intl.NumberFormat("en-GB", { maximumFractionDigits: 6, useGrouping: false });

/**
 * Any number shown to the user: whole numbers grouped the German way in both languages (as counts
 * are), fractions with the current language's decimal mark ("12,5" in German, "12.5" in English,
 * ungrouped there so that "1.234.5" cannot happen).
 */
export function formatNumber(value: number): string {
  if (Number.isInteger(value) || currentLocale() !== "en") return germanNumber.format(value);
  return englishDecimal.format(value);
}

/** A count with the digit grouping of the current language. */
export function formatLocalCount(value: number): string {
  return new Intl.NumberFormat(languageTag()).format(value);
}

/** Date and time in the conventions of the current language; empty for a time that does not parse. */
export function formatDateTime(value: Date | string): string {
  const date = value instanceof Date ? value : new Date(value);
  if (Number.isNaN(date.getTime())) return "";
  return new Intl.DateTimeFormat(languageTag(), { dateStyle: "medium", timeStyle: "short" }).format(date);
}

const numericDateFormat = new Intl.DateTimeFormat("de-DE", { day: "2-digit", month: "2-digit", year: "numeric" });

/** Day.month.year ("03.02.2025") in every language. */
export function formatNumericDate(value: Date | string | number): string {
  const date = toDate(value);
  return Number.isNaN(date.getTime()) ? "" : numericDateFormat.format(date);
}

/** Day, abbreviated month and year, arranged as the current language arranges them (expiry dates). */
export function formatExpiryDate(value: Date | string): string {
  const date = toDate(value);
  return Number.isNaN(date.getTime())
    ? ""
    : new Intl.DateTimeFormat(currentLocale(), { day: "numeric", month: "short", year: "numeric" }).format(date);
}
