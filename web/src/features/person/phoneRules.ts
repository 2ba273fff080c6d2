import { m } from "../../messages";

// Phone numbers on the profile: order, call link, type label and the country's flag.

/** Calling codes and their countries; a longer code wins over a shorter one it starts with. */
const CALLING_CODES: readonly [string, string][] = [
  ["+49", "DE"],
  ["+43", "AT"],
  ["+41", "CH"],
  ["+44", "GB"],
  ["+33", "FR"],
  ["+39", "IT"],
  ["+34", "ES"],
  ["+31", "NL"],
  ["+32", "BE"],
  ["+352", "LU"],
  ["+45", "DK"],
  ["+46", "SE"],
  ["+47", "NO"],
  ["+358", "FI"],
  ["+48", "PL"],
  ["+420", "CZ"],
  ["+421", "SK"],
  ["+36", "HU"],
  ["+351", "PT"],
  ["+30", "GR"],
  ["+353", "IE"],
  ["+7", "RU"],
  ["+90", "TR"],
  ["+971", "AE"],
  ["+972", "IL"],
  ["+86", "CN"],
  ["+81", "JP"],
  ["+82", "KR"],
  ["+91", "IN"],
  ["+65", "SG"],
  ["+852", "HK"],
  ["+61", "AU"],
  ["+64", "NZ"],
  ["+55", "BR"],
  ["+52", "MX"],
  ["+27", "ZA"],
  ["+380", "UA"],
  ["+40", "RO"],
  ["+359", "BG"],
  ["+385", "HR"],
];
// Array sort is stable, so codes of equal length keep the table's order.
const BY_LENGTH = [...CALLING_CODES].sort((a, b) => b[0].length - a[0].length);

const REGIONAL_A = 127462;

/** The country flag of an international number, or null. */
export function flagEmojiForPhone(phone: string): string | null {
  let number = phone.replace(/[\s()/-]/g, "");
  if (number.startsWith("00")) number = `+${number.slice(2)}`;
  if (!number.startsWith("+")) return null;
  const country = BY_LENGTH.find(([code]) => number.startsWith(code))?.[1];
  if (!country) return null;
  return String.fromCodePoint(...[...country].map((c) => REGIONAL_A + c.charCodeAt(0) - 65));
}

/** The `tel:` target: digits and "+" only, or the trimmed number when nothing is left. */
export function telHref(phone: string): string {
  const trimmed = phone.trim();
  return `tel:${trimmed.replace(/[^\d+]/g, "") || trimmed}`;
}

const TYPE_LABELS: Record<string, () => string> = {
  mobile: m.person_phone_type_mobile,
  cell: m.person_phone_type_mobile,
  work: m.person_phone_type_work,
  home: m.person_phone_type_home,
  other: m.person_phone_type_other,
};

/** The label of a stored phone type; unknown types are shown as stored. */
export function phoneTypeLabel(type: string): string {
  return TYPE_LABELS[type.trim().toLowerCase()]?.() ?? type;
}

export const sortedPhones = <T extends { phone: string }>(phones: readonly T[]): T[] =>
  [...phones].sort((a, b) => a.phone.localeCompare(b.phone));

/** Shorter input is taken for a slip and dropped. */
export const MIN_PHONE_LENGTH = 4;
