import { describe, expect, it } from "vitest";
import { setLocaleForTest, withLocale } from "../../ui/testLocale";
import { birthdayDate, birthdayPill, chartDayLabel, chartTooltip, headerDate, lastContactLabel } from "./todayFormat";

withLocale("de");

describe("lastContactLabel", () => {
  const march = new Date(2025, 2, 7, 15, 0);
  it.each<[string, Date | null, number | null, "de" | "en", string]>([
    ["today", march, 0, "de", "Zuletzt heute"],
    ["yesterday", march, 1, "de", "Zuletzt gestern"],
    ["five days ago", march, 5, "de", "Vor 5 Tagen"],
    ["no day count: the date", march, null, "de", "07. März 2025"],
    ["no day count, in English: the US date", march, null, "en", "Mar 07, 2025"],
    ["no contact at all", null, null, "de", "Nie kontaktiert"],
  ])("%s", (_, last, days, locale, text) => {
    expect(lastContactLabel(last, days, locale)).toBe(text);
  });

  it("speaks the screen's language", () => {
    setLocaleForTest("en");
    expect([
      lastContactLabel(null, 0, "en"),
      lastContactLabel(null, 5, "en"),
      lastContactLabel(null, null, "en"),
    ]).toEqual(["Last contacted today", "5 days ago", "Never contacted"]);
    setLocaleForTest("de");
  });
});

describe("birthdays", () => {
  it.each([
    [0, "Heute"],
    [1, "Morgen"],
    [12, "in 12 Tagen"],
  ])("%i days ahead reads %s", (days, text) => {
    expect(birthdayPill(days)).toBe(text);
  });

  it.each([
    ["2025-12-14", "de", "14. Dezember"],
    ["2025-12-14", "en", "December 14"],
    ["2026-01-01", "de", "1. Januar"],
  ] as const)("%s in %s is %s", (day, locale, text) => {
    expect(birthdayDate(day, locale)).toBe(text);
  });
});

describe("headerDate", () => {
  it.each([
    ["2020-12-14T10:00:00Z", "de", "Montag, 14. Dezember"],
    ["2020-12-14T10:00:00Z", "en", "Monday, December 14"],
    // Late evening in UTC is already the next day in Berlin.
    ["2020-12-13T23:30:00Z", "de", "Montag, 14. Dezember"],
  ] as const)("%s in %s is %s", (instant, locale, text) => {
    expect(headerDate(new Date(instant), locale)).toBe(text);
  });
});

describe("the chart's texts", () => {
  it.each([
    ["2020-12-14", "Mo."],
    ["2020-12-20", "So."],
    ["2020-00-14", "2020-00-14"],
    ["gestern", "gestern"],
    ["2020-12", "2020-12"],
  ])("%s is labelled %s", (day, label) => {
    expect(chartDayLabel(day)).toBe(label);
  });

  it.each([
    [1, "Mo.: 1 Interaktion"],
    [2, "Mo.: 2 Interaktionen"],
    [0, "Mo.: 0 Interaktionen"],
  ])("%i reads %s", (count, text) => {
    expect(chartTooltip("Mo.", count)).toBe(text);
  });
});
