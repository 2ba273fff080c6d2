import { z } from "zod";

// The daily digest of the today screen, computed by the API server in one call.

export const HeuteLocale = z.enum(["de", "en"]);

export const HeuteOverviewInput = z.object({ locale: HeuteLocale.default("de") });
export type HeuteOverviewInput = z.infer<typeof HeuteOverviewInput>;

/** A calendar day as "YYYY-MM-DD". */
const CalendarDay = z.string().regex(/^\d{4}-\d{2}-\d{2}$/);
const Count = z.number().int().min(0);

export const HeuteOverview = z.object({
  generatedAt: z.date(),
  stats: z.object({
    contactsThisWeek: Count,
    coolingCount: Count,
    upcomingBirthdayCount: Count,
  }),
  dailyOverview: z.object({ text: z.string() }),
  contactsByDay: z.array(z.object({ day: CalendarDay, count: Count })),
  coolingAfterDays: Count,
  cooling: z.array(
    z.object({
      id: z.uuid(),
      displayName: z.string(),
      imageUrl: z.string().nullable(),
      lastInteractionAt: z.date().nullable(),
      daysSinceContact: Count.nullable(),
      score: z.number().int().min(0).max(100).nullable(),
    }),
  ),
  birthdayWindowDays: Count,
  upcomingBirthdays: z.array(
    z.object({
      id: z.uuid(),
      displayName: z.string(),
      imageUrl: z.string().nullable(),
      nextBirthday: CalendarDay,
      inDays: Count,
    }),
  ),
});
export type HeuteOverview = z.infer<typeof HeuteOverview>;
