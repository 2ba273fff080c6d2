import type { HeuteOverview } from "@pylo/contract";
import type { Membership } from "../access/accounts";
import { sharedInto } from "../access/visibility";
import type { Db } from "../db/db";

// The today screen's digest: the user's own contacts of the last days, warm relationships that
// have gone quiet, and the birthdays ahead. Days are calendar days in Berlin, where the team works.

export const COOLING_AFTER_DAYS = 30;
export const BIRTHDAY_WINDOW_DAYS = 30;
/** A relationship this strong counts as warm; below it, silence is nothing to report. */
const WARM_SCORE = 50;
const COOLING_SHOWN = 8;
const BIRTHDAYS_SHOWN = 10;
const CHART_DAYS = 7;
const DAY_MS = 86_400_000;

const berlinDayFormat = new Intl.DateTimeFormat("en-CA", {
  timeZone: "Europe/Berlin",
  year: "numeric",
  month: "2-digit",
  day: "2-digit",
});

/** The Berlin calendar day of an instant, as "YYYY-MM-DD". */
export function berlinDay(at: number): string {
  return berlinDayFormat.format(new Date(at));
}

/**
 * berlinDay for many instants at once. Berlin is a whole number of hours off UTC and changes
 * over on the hour, so all instants of one UTC hour fall on the same Berlin day.
 */
function berlinDays(): (at: number) => string {
  const byHour = new Map<number, string>();
  return (at) => {
    const hour = Math.floor(at / 3_600_000);
    let day = byHour.get(hour);
    if (day === undefined) {
      day = berlinDay(at);
      byHour.set(hour, day);
    }
    return day;
  };
}

/** Day arithmetic on calendar days, free of time zones and summer time. */
function dayNumber(day: string): number {
  const [y, m, d] = day.split("-").map(Number) as [number, number, number];
  return Math.round(Date.UTC(y, m - 1, d) / DAY_MS);
}

function dayFromNumber(n: number): string {
  return new Date(n * DAY_MS).toISOString().slice(0, 10);
}

const isLeapYear = (y: number) => (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;

/**
 * The next birthday on or after `today`, from a stored birthday "YYYY-MM-DD" or "--MM-DD"; a
 * 29 February is kept on 28 February in other years. Undefined when the text is no date.
 */
export function nextBirthday(birthday: string, today: string): { day: string; inDays: number } | undefined {
  const match = /^(?:\d{4}|-)-(\d{2})-(\d{2})$/.exec(birthday);
  if (!match) return undefined;
  const month = Number(match[1]);
  const dayOfMonth = Number(match[2]);
  if (month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > 31) return undefined;
  const todayNumber = dayNumber(today);
  const year = Number(today.slice(0, 4));
  for (const y of [year, year + 1]) {
    const d = month === 2 && dayOfMonth === 29 && !isLeapYear(y) ? 28 : dayOfMonth;
    const candidate = `${y}-${String(month).padStart(2, "0")}-${String(d).padStart(2, "0")}`;
    // A day past the month's end (31 April) is no birthday.
    if (dayFromNumber(dayNumber(candidate)) !== candidate) return undefined;
    const inDays = dayNumber(candidate) - todayNumber;
    if (inDays >= 0) return { day: candidate, inDays };
  }
  return undefined;
}

interface OverviewUser {
  userId: string;
  memberships: Membership[];
}

export function heuteOverview(db: Db, who: OverviewUser, locale: "de" | "en", now = Date.now()): HeuteOverview {
  const home = who.memberships.find((m) => m.kind === "personal")?.accountId ?? "";
  const today = berlinDay(now);
  const todayNumber = dayNumber(today);

  // The user's own interactions with their people over the chart's days (one day of slack for
  // the time zone; the Berlin day decides).
  const recent = db
    .prepare(
      `SELECT i.person_id, i.occurred_at FROM interaction i JOIN person p ON p.id = i.person_id
       WHERE i.user_id = ? AND p.deleted_at IS NULL AND i.occurred_at >= ? AND i.occurred_at <= ?`,
    )
    .all(who.userId, now - (CHART_DAYS + 1) * DAY_MS, now) as { person_id: string; occurred_at: number }[];
  const firstChartDay = todayNumber - (CHART_DAYS - 1);
  const perDay = new Map<number, number>();
  const contacted = new Set<string>();
  const dayOf = berlinDays();
  for (const r of recent) {
    const n = dayNumber(dayOf(r.occurred_at));
    if (n < firstChartDay || n > todayNumber) continue;
    perDay.set(n, (perDay.get(n) ?? 0) + 1);
    contacted.add(r.person_id);
  }
  const contactsByDay = Array.from({ length: CHART_DAYS }, (_, i) => ({
    day: dayFromNumber(firstChartDay + i),
    count: perDay.get(firstChartDay + i) ?? 0,
  }));

  // Warm relationships of the user's own people without contact for the cooling period. The rows
  // of the user's own account carry the user's score and last interaction per card; cards shared
  // into it from elsewhere are not the user's own.
  const cold = `n.account_id = @home AND n.score >= @warm AND coalesce(n.last_at, 0) < @since
    AND n.person_id NOT IN (SELECT o.id FROM person o
      WHERE o.id IN (${sharedInto("person", "@home")}) AND o.home_account_id <> @home)`;
  const coldParams = { home, warm: WARM_SCORE, since: now - COOLING_AFTER_DAYS * DAY_MS };
  const coolingCount = (
    db.prepare(`SELECT count(*) AS n FROM network_row n WHERE ${cold}`).get(coldParams) as { n: number }
  ).n;
  const coolingRows = db
    .prepare(
      `SELECT p.id, p.display_name, p.image_url, n.score, n.last_at
       FROM network_row n CROSS JOIN person p ON p.id = n.person_id WHERE ${cold}
       ORDER BY n.score DESC, n.last_at, p.display_name LIMIT ${COOLING_SHOWN}`,
    )
    .all(coldParams) as {
    id: string;
    display_name: string;
    image_url: string | null;
    score: number | null;
    last_at: number | null;
  }[];
  const cooling = coolingRows.map((r) => ({
    id: r.id,
    displayName: r.display_name,
    imageUrl: r.image_url,
    lastInteractionAt: r.last_at === null ? null : new Date(r.last_at),
    daysSinceContact: r.last_at === null ? null : todayNumber - dayNumber(berlinDay(r.last_at)),
    score: r.score,
  }));

  const birthdayRows = db
    .prepare(
      `SELECT id, display_name, image_url, birthday FROM person
       WHERE home_account_id = ? AND deleted_at IS NULL AND birthday IS NOT NULL`,
    )
    .all(home) as { id: string; display_name: string; image_url: string | null; birthday: string }[];
  const birthdays = birthdayRows
    .flatMap((r) => {
      const next = nextBirthday(r.birthday, today);
      return next && next.inDays < BIRTHDAY_WINDOW_DAYS
        ? [
            {
              id: r.id,
              displayName: r.display_name,
              imageUrl: r.image_url,
              nextBirthday: next.day,
              inDays: next.inDays,
            },
          ]
        : [];
    })
    .sort((a, b) => a.inDays - b.inDays || a.displayName.localeCompare(b.displayName, "de"));

  const overview = {
    generatedAt: new Date(now),
    stats: {
      contactsThisWeek: contacted.size,
      coolingCount,
      upcomingBirthdayCount: birthdays.length,
    },
    contactsByDay,
    coolingAfterDays: COOLING_AFTER_DAYS,
    cooling,
    birthdayWindowDays: BIRTHDAY_WINDOW_DAYS,
    upcomingBirthdays: birthdays.slice(0, BIRTHDAYS_SHOWN),
  };
  return { ...overview, dailyOverview: { text: dailyText(overview, locale) } };
}

type Digest = Omit<HeuteOverview, "dailyOverview">;

/**
 * The daily overview without a language model: a few sentences from the same figures, the same
 * all day for the same data. Names are plain text; the client never renders this as markup.
 */
export function dailyText(d: Digest, locale: "de" | "en"): string {
  const n = d.stats.contactsThisWeek;
  const quietest = d.cooling.find((c) => c.daysSinceContact !== null) ?? d.cooling[0];
  const nextBirthday = d.upcomingBirthdays[0];
  const parts: string[] = [];
  if (locale === "en") {
    parts.push(
      n === 0
        ? "No contacts so far in the last seven days."
        : `In the last seven days you were in touch with ${n} ${n === 1 ? "person" : "people"}.`,
    );
    if (quietest) {
      const since =
        quietest.daysSinceContact === null ? "no contact yet" : `${quietest.daysSinceContact} days without contact`;
      parts.push(
        `${d.stats.coolingCount} ${d.stats.coolingCount === 1 ? "relationship is" : "relationships are"} cooling down. ` +
          `Best start with ${quietest.displayName} (${since}).`,
      );
    } else {
      parts.push("All your close relationships are warm.");
    }
    if (nextBirthday) {
      const when =
        nextBirthday.inDays === 0 ? "today" : nextBirthday.inDays === 1 ? "tomorrow" : `in ${nextBirthday.inDays} days`;
      parts.push(`Next birthday: ${nextBirthday.displayName}, ${when}.`);
    }
    return parts.join(" ");
  }
  parts.push(
    n === 0
      ? "In den letzten sieben Tagen gab es noch keinen Kontakt."
      : `In den letzten sieben Tagen hattest du Kontakt mit ${n} ${n === 1 ? "Person" : "Personen"}.`,
  );
  if (quietest) {
    const since =
      quietest.daysSinceContact === null ? "noch kein Kontakt" : `${quietest.daysSinceContact} Tage ohne Kontakt`;
    parts.push(
      `${d.stats.coolingCount} ${d.stats.coolingCount === 1 ? "Beziehung kühlt" : "Beziehungen kühlen"} ab. ` +
        `Melde dich am besten zuerst bei ${quietest.displayName} (${since}).`,
    );
  } else {
    parts.push("Alle engen Beziehungen sind warm.");
  }
  if (nextBirthday) {
    const when =
      nextBirthday.inDays === 0 ? "heute" : nextBirthday.inDays === 1 ? "morgen" : `in ${nextBirthday.inDays} Tagen`;
    parts.push(`Nächster Geburtstag: ${nextBirthday.displayName}, ${when}.`);
  }
  return parts.join(" ");
}
