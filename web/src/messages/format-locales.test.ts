import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Locale } from "./locale";

// Which texts follow the chosen language and which keep German conventions in both.
let language: Locale = "de";
vi.mock("./locale", async (original) => ({
  ...(await original<typeof import("./locale")>()),
  currentLocale: () => language,
}));

// The test setup has loaded the messages already; load them again through the mock.
vi.resetModules();
const {
  counted,
  formatCount,
  formatDate,
  formatDateTime,
  formatExpiryDate,
  formatLocalCount,
  formatNumber,
  formatNumericDate,
} = await import("./format");
const { m } = await import("./paraglide/messages.js");

const feb3 = new Date(2025, 1, 3, 10, 15);

describe("numbers and dates in both languages", () => {
  beforeEach(() => {
    language = "de";
  });

  it.each<[string, Locale, () => string, string]>([
    ["counts group by German rules in German", "de", () => formatCount(12398), "12.398"],
    ["... and in English", "en", () => formatCount(12398), "12.398"],
    ["table dates are German in German", "de", () => formatDate(feb3), "03. Feb. 2025"],
    ["... and in English", "en", () => formatDate(feb3), "03. Feb. 2025"],
    ["numeric dates are day.month.year in German", "de", () => formatNumericDate(feb3), "03.02.2025"],
    ["... and in English", "en", () => formatNumericDate(feb3), "03.02.2025"],
    ["date and time follow German", "de", () => formatDateTime(feb3), "03.02.2025, 10:15"],
    ["date and time follow English", "en", () => formatDateTime(feb3), "3 Feb 2025, 10:15"],
    ["a count in the language's grouping, German", "de", () => formatLocalCount(12398), "12.398"],
    ["a count in the language's grouping, English", "en", () => formatLocalCount(12398), "12,398"],
    ["expiry dates arranged the German way", "de", () => formatExpiryDate(feb3), "3. Feb. 2025"],
    ["expiry dates arranged the English way", "en", () => formatExpiryDate(feb3), "Feb 3, 2025"],
    ["a fraction takes the decimal comma in German", "de", () => formatNumber(12.5), "12,5"],
    ["... and the decimal point in English", "en", () => formatNumber(12.5), "12.5"],
    ["a large fraction is grouped in German", "de", () => formatNumber(12398.25), "12.398,25"],
    [
      "... and left ungrouped in English, where a full stop is the decimal mark",
      "en",
      () => formatNumber(12398.25),
      "12398.25",
    ],
    ["a whole number groups as counts do, also in English", "en", () => formatNumber(12398), "12.398"],
    ["a float's noise does not show", "de", () => formatNumber(0.1 + 0.2), "0,3"],
    ["a negative fraction", "de", () => formatNumber(-3.5), "-3,5"],
  ])("%s", (_reason, locale, format, expected) => {
    language = locale;
    expect(format()).toBe(expected);
  });
});

describe("counted messages", () => {
  it.each<[string, Locale, string, string]>([
    ["one person", "de", m.people_count(counted(1), { locale: "de" }), "1 Person"],
    ["one person", "en", m.people_count(counted(1), { locale: "en" }), "1 person"],
    ["no people is plural", "de", m.people_count(counted(0), { locale: "de" }), "0 Personen"],
    ["no people is plural", "en", m.people_count(counted(0), { locale: "en" }), "0 people"],
    // "1.000" reads like one, but the form follows the number.
    ["a thousand", "de", m.people_count(counted(1000), { locale: "de" }), "1.000 Personen"],
    ["a thousand", "en", m.people_count(counted(1000), { locale: "en" }), "1.000 people"],
    [
      "one interaction beside another count",
      "de",
      m.person_interactions_line({ n: 1, all: "1", recent: "0" }, { locale: "de" }),
      "1 Interaktion · 0 in 90 Tagen",
    ],
    [
      "one interaction beside another count",
      "en",
      m.person_interactions_line({ n: 1, all: "1", recent: "0" }, { locale: "en" }),
      "1 interaction · 0 in the last 90 days",
    ],
    [
      "the form of each of two counts",
      "de",
      m.duplicates_person_counts({ nObservations: 1, nMeetings: 3, observations: 1, meetings: 3 }, { locale: "de" }),
      "1 Beobachtung · 3 Meetings",
    ],
    ["one company", "de", m.company_count_header(counted(1), { locale: "de" }), "1 Firma"],
    ["two companies", "en", m.company_count_header(counted(2), { locale: "en" }), "2 companies"],
  ])("%s (%s)", (_reason, _locale, text, expected) => {
    expect(text).toBe(expected);
  });
});
