import { m } from "../../messages";

// Texts of the today screen that depend on dates. The header and the birthday dates follow the
// screen's language; the chart keeps German weekdays and tooltips in every language.

export type TodayLocale = "de" | "en";

const intlLocale = (locale: TodayLocale) => (locale === "en" ? "en-US" : "de-DE");

/** "Montag, 14. Dezember" or "Monday, December 14", as the day is in Berlin. */
export function headerDate(at: Date, locale: TodayLocale): string {
  return new Intl.DateTimeFormat(intlLocale(locale), {
    weekday: "long",
    day: "numeric",
    month: "long",
    timeZone: "Europe/Berlin",
  }).format(at);
}

const CALENDAR_DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

/** A calendar day read as local noon, so no time zone moves it to a neighbouring day. */
function localNoon(day: string): Date | undefined {
  const match = CALENDAR_DAY.exec(day);
  if (!match) return undefined;
  const date = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]), 12);
  return Number.isNaN(date.getTime()) ? undefined : date;
}

/** "14. Dezember" or "December 14". */
export function birthdayDate(day: string, locale: TodayLocale): string {
  const date = localNoon(day);
  return date ? new Intl.DateTimeFormat(intlLocale(locale), { day: "numeric", month: "long" }).format(date) : day;
}

export function birthdayPill(inDays: number): string {
  if (inDays === 0) return m.today_birthday_today();
  if (inDays === 1) return m.today_birthday_tomorrow();
  return m.today_birthday_in_days({ days: String(inDays) });
}

/** How long ago the last contact was; with no day count, its date, or that there was none. */
export function lastContactLabel(
  lastInteractionAt: Date | null,
  daysSinceContact: number | null,
  locale: TodayLocale,
): string {
  if (daysSinceContact === null) {
    if (!lastInteractionAt) return m.today_last_never();
    return new Intl.DateTimeFormat(intlLocale(locale), { day: "2-digit", month: "short", year: "numeric" }).format(
      lastInteractionAt,
    );
  }
  if (daysSinceContact === 0) return m.today_last_today();
  if (daysSinceContact === 1) return m.today_last_yesterday();
  return m.today_last_days_ago({ days: String(daysSinceContact) });
}

// Fixed rather than from the platform's locale data, which writes "Mo" on some engines and "Mo." on others.
const GERMAN_WEEKDAYS = ["So.", "Mo.", "Di.", "Mi.", "Do.", "Fr.", "Sa."];

/** The chart's day label: the German short weekday ("Mo."), or the text itself when it is no day. */
export function chartDayLabel(day: string): string {
  const match = /^(\d+)-(\d+)-(\d+)$/.exec(day);
  if (!match || match.slice(1).some((part) => Number(part) === 0)) return day;
  const date = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]), 12);
  return Number.isNaN(date.getTime()) ? day : GERMAN_WEEKDAYS[date.getDay()]!;
}

/** The chart's tooltip, German in every language. */
export function chartTooltip(weekday: string, count: number): string {
  return `${weekday}: ${count} ${count === 1 ? "Interaktion" : "Interaktionen"}`;
}
