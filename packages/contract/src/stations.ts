import { z } from "zod";
import { DomainName } from "./companies";

// A person's employment history (stations) and the companies created for it by hand.

/** "YYYY" or "YYYY-MM": the forms in which a station's start and end are entered. */
export const STATION_DATE_PATTERN = /^\d{4}(-\d{2})?$/;

const DATE_MESSAGE = "Format: JJJJ oder JJJJ-MM.";

export const StationDate = z
  .string()
  .regex(STATION_DATE_PATTERN, { message: DATE_MESSAGE })
  // The pattern lets "2015-13" through; a month that does not exist cannot be shown.
  .refine((text) => text.length === 4 || (Number(text.slice(5)) >= 1 && Number(text.slice(5)) <= 12), {
    message: DATE_MESSAGE,
  });

const optionalText = (max: number) => z.string().trim().max(max).optional();

/** The fields of every station change; an omitted field carries no value. */
export const StationFields = z.object({
  company: z.string().trim().min(1, { message: "Bitte gib die Firma an." }).max(200),
  role: optionalText(200),
  from: StationDate.optional(),
  to: StationDate.optional(),
  description: optionalText(4000),
});
export type StationFields = z.infer<typeof StationFields>;

export const StationAddInput = StationFields.extend({ personId: z.uuid() });
export type StationAddInput = z.infer<typeof StationAddInput>;

export const StationUpdateInput = StationFields.extend({ factId: z.uuid() });
export type StationUpdateInput = z.infer<typeof StationUpdateInput>;

export const StationRemoveInput = z.object({ factId: z.uuid() });

/** "https://www.Beispiel.de/kontakt" → "beispiel.de": domains are often pasted as addresses. */
export function bareDomain(text: string): string {
  return text
    .trim()
    .toLowerCase()
    .replace(/^[a-z][a-z0-9+.-]*:\/\//, "")
    .replace(/[/?#].*$/, "")
    .replace(/^www\./, "")
    .replace(/\.$/, "");
}

export const CompanyCreateInput = z.object({
  name: z.string().trim().min(1, { message: "Bitte gib den Namen der Firma an." }).max(200),
  /** May be empty: a company without a known domain. */
  domain: z
    .string()
    .max(300)
    .transform(bareDomain)
    .pipe(z.union([z.literal(""), DomainName])),
});
export type CompanyCreateInput = z.input<typeof CompanyCreateInput>;

export const CompanyCreateResult = z.object({
  id: z.uuid(),
  name: z.string(),
  /** The domain belonged to a company the user can see already; that one is used. */
  existing: z.boolean(),
});
export type CompanyCreateResult = z.infer<typeof CompanyCreateResult>;
