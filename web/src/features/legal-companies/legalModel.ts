import type { LegalOrganisationProfile } from "@pylo/contract";
import { m } from "../../messages";
import type { BadgeTone, FundingRound } from "../../ui";

// The legal-entity screens' pure rules: labels of statuses and schemes, the sixteen facts, and
// dates and amounts in German conventions whatever the language.

const LOCALE = "de-DE";
const DASH = "–";

const LIFECYCLE: Record<string, { label: () => string; tone: BadgeTone }> = {
  active: { label: () => m.legal_lifecycle_active(), tone: "green" },
  dissolved: { label: () => m.legal_lifecycle_dissolved(), tone: "red" },
  insolvency: { label: () => m.legal_lifecycle_insolvency(), tone: "orange" },
  dormant: { label: () => m.legal_lifecycle_dormant(), tone: "teal" },
  unknown: { label: () => m.legal_lifecycle_unknown(), tone: "neutral" },
};

export function lifecycleLabel(status: string | null | undefined): string {
  const value = status?.trim() ?? "";
  return Object.hasOwn(LIFECYCLE, value) ? LIFECYCLE[value]!.label() : value || DASH;
}

export function lifecycleTone(status: string | null | undefined): BadgeTone {
  const value = status?.trim() ?? "";
  return Object.hasOwn(LIFECYCLE, value) ? LIFECYCLE[value]!.tone : "neutral";
}

export function schemeLabel(scheme: string): string {
  if (scheme === "de_handelsregister") return m.legal_scheme_handelsregister();
  if (scheme === "eu_vat") return m.legal_scheme_vat();
  return scheme.replaceAll("_", " ");
}

/** "2018-03-14" as a German calendar date; unreadable text as it is; nothing as "–". */
export function calendarDate(text: string | null | undefined): string {
  const value = text?.trim() ?? "";
  if (!value) return DASH;
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value);
  if (!match) return value;
  const date = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  if (Number.isNaN(date.getTime())) return value;
  return date.toLocaleDateString(LOCALE, { day: "numeric", month: "short", year: "numeric" });
}

export function dateTime(text: string | null | undefined): string {
  const value = text?.trim() ?? "";
  if (!value) return DASH;
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return value;
  return date.toLocaleString(LOCALE, {
    day: "numeric",
    month: "short",
    year: "numeric",
    hour: "2-digit",
    minute: "2-digit",
  });
}

/** An amount with its currency code, in German format; text that is no number stays as it is. */
export function money(
  amount: string | null | undefined,
  currency: string | null | undefined,
  decimals: number,
): string {
  const raw = amount?.trim() ?? "";
  if (!raw) return DASH;
  const code = currency?.trim() ?? "";
  const fallback = code ? `${raw} ${code}` : raw;
  const value = Number(raw);
  if (!Number.isFinite(value)) return fallback;
  const digits = { minimumFractionDigits: decimals, maximumFractionDigits: decimals };
  try {
    return code
      ? new Intl.NumberFormat(LOCALE, { style: "currency", currency: code, ...digits }).format(value)
      : new Intl.NumberFormat(LOCALE, digits).format(value);
  } catch {
    return fallback;
  }
}

type Rounds = LegalOrganisationProfile["fundingRounds"];

export function fundingRows(rounds: Rounds): FundingRound[] {
  return rounds.map((r) => {
    const date = r.announcedAt ? new Date(r.announcedAt) : null;
    return {
      key: r.id,
      name: r.stage,
      date:
        date && !Number.isNaN(date.getTime())
          ? date.toLocaleDateString(LOCALE, { month: "short", year: "numeric" })
          : DASH,
      amount: money(r.amount, r.currency, 0),
    };
  });
}

/** The amounts of the rounds that have one, side by side; never their sum (currencies may differ). */
export function totalRaised(rounds: Rounds): string {
  const amounts = fundingRows(rounds)
    .map((r) => r.amount)
    .filter((a) => a !== DASH);
  return amounts.length ? amounts.join(" · ") : DASH;
}

const text = (value: string | null | undefined) => value?.trim() || DASH;
const joined = (parts: (string | null)[], glue: string) => text(parts.filter((p) => p?.trim()).join(glue));

export interface LegalFact {
  key: string;
  label: string;
  value: string;
}

export function legalFacts(org: LegalOrganisationProfile): LegalFact[] {
  const record =
    org.recordStatus === "verified"
      ? m.legal_company_badge_verified()
      : org.recordStatus === "provisional"
        ? m.legal_company_badge_provisional()
        : text(org.recordStatus);
  return [
    { key: "legalName", label: m.legal_fact_legal_name(), value: text(org.legalName) },
    { key: "form", label: m.legal_col_form(), value: text(org.legalForm) },
    {
      key: "jurisdiction",
      label: m.legal_fact_jurisdiction(),
      value: joined([org.jurisdictionCountry, org.jurisdictionSubdivision], " / "),
    },
    { key: "court", label: m.legal_fact_court(), value: text(org.registerCourt) },
    { key: "register", label: m.legal_fact_register(), value: text(org.registerNumber) },
    { key: "address", label: m.legal_fact_address(), value: text(org.seatStreet) },
    { key: "seat", label: m.legal_col_seat(), value: joined([org.seatCity, org.seatCountry], ", ") },
    { key: "lifecycle", label: m.legal_fact_lifecycle(), value: lifecycleLabel(org.status) },
    { key: "record", label: m.legal_fact_record(), value: record },
    { key: "incorporation", label: m.legal_fact_incorporation(), value: calendarDate(org.incorporationDate) },
    { key: "dissolution", label: m.legal_fact_dissolution(), value: calendarDate(org.dissolutionDate) },
    {
      key: "capital",
      label: m.legal_fact_capital(),
      value: money(org.shareCapitalAmount, org.shareCapitalCurrency, 2),
    },
    { key: "source", label: m.legal_fact_source(), value: text(org.source) },
    { key: "verifiedAt", label: m.legal_fact_verified_at(), value: dateTime(org.verifiedAt) },
    { key: "impressum", label: m.legal_fact_impressum(), value: text(org.impressumUrl) },
    { key: "crawled", label: m.legal_fact_crawled(), value: dateTime(org.lastCrawledAt) },
  ];
}

/** The legal name line shows only when it says more than the display name. */
export function distinctLegalName(org: Pick<LegalOrganisationProfile, "name" | "legalName">): string | null {
  const legal = org.legalName?.trim() ?? "";
  return legal && legal.toLowerCase() !== org.name.trim().toLowerCase() ? legal : null;
}

export function seatText(city: string | null, country: string | null): string {
  return joined([city, country], ", ");
}
