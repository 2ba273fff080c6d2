import { z } from "zod";
import { CustomValue, SubjectType } from "./lists";

// Inputs and answers of the person profile: the person record, its e-mail addresses, phone
// numbers, facts and tags, the user's own record, list memberships and record attributes.

const Name = z.string().trim().min(1).max(200);
const NoteText = z.string().trim().max(5000);
/** True for "YYYY-MM-DD" naming a day that exists (no 30 February). */
export function isCalendarDay(text: string): boolean {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(text)) return false;
  const time = Date.parse(`${text}T00:00:00Z`);
  return !Number.isNaN(time) && new Date(time).toISOString().startsWith(text);
}

/** A calendar day as the date input gives it. */
export const DayText = z.string().refine(isCalendarDay, { message: "Bitte gib ein gültiges Datum an (JJJJ-MM-TT)." });

// Google's two consumer mail domains; the shorter one is the primary.
const CONSUMER_MAIL_DOMAINS = ["gmail.com", "googlemail.com"];
const PRIMARY_CONSUMER_DOMAIN = "gmail.com";

/**
 * The form in which two spellings of one mailbox compare equal: trimmed and lower-cased; at
 * Google's consumer domains dots and a "+" suffix of the local part do not count.
 */
export function normalizeEmail(text: string): string {
  const lower = text.trim().toLowerCase();
  const at = lower.lastIndexOf("@");
  if (at < 0) return lower;
  const domain = lower.slice(at + 1);
  if (!CONSUMER_MAIL_DOMAINS.includes(domain)) return lower;
  const local = lower.slice(0, at).split("+")[0]!.replaceAll(".", "");
  return `${local}@${PRIMARY_CONSUMER_DOMAIN}`;
}

export const PersonGetInput = z.object({ id: z.uuid() });

/** What the user may do with a card they see; screens offer only what is true here. */
export const PersonCan = z.object({
  /** Change the card's master data, addresses and numbers. */
  edit: z.boolean(),
  /** Move it to the trash, or turn it into a company (both give the card up). */
  delete: z.boolean(),
  /** Share it into one of the user's teams. */
  share: z.boolean(),
  /** Give it up into another card (merge it away). */
  merge: z.boolean(),
});
export type PersonCan = z.infer<typeof PersonCan>;

/** One employment station of a person; `id` is the fact id the station changes name. */
export const PersonStation = z.object({
  id: z.string(),
  name: z.string(),
  companyLocalId: z.uuid().nullable(),
  role: z.string().nullable(),
  description: z.string().nullable(),
  since: z.string().nullable(),
  until: z.string().nullable(),
  current: z.boolean(),
  manual: z.boolean(),
});
export type PersonStation = z.infer<typeof PersonStation>;

export const PersonSourceKind = z.enum(["created", "account", "shared", "list"]);
export const PersonSource = z.object({
  kind: PersonSourceKind,
  userId: z.string(),
  name: z.string().nullable(),
  email: z.string().nullable(),
});
export type PersonSource = z.infer<typeof PersonSource>;

export const RecordField = z.object({
  id: z.uuid(),
  label: z.string(),
  display: z.string().nullable(),
  dataType: z.enum(["text", "number", "date", "select", "multi_select", "status"]),
  /** The choices of a select or status attribute, so that an edit can name one of them. */
  options: z.array(z.object({ id: z.string(), label: z.string() })),
});
export type RecordField = z.infer<typeof RecordField>;

export const RecentInteraction = z.object({
  id: z.string(),
  kind: z.string(),
  subject: z.string().nullable(),
  occurredAt: z.date(),
});
export const PersonConnection = z.object({
  id: z.uuid(),
  name: z.string(),
  sharedMeetings: z.number().int().min(1),
});
export const TimelineEvent = z.object({
  kind: z.string(),
  occurredAt: z.date(),
  from: z.string().nullable(),
  to: z.string().nullable(),
  listName: z.string().nullable(),
});

export const AccessLevel = z.enum(["full", "restricted"]);

/** What the user may do with the person on the profile; the page offers only what is true here. */
export const PersonProfileCan = PersonCan.extend({
  /** Mark the card as the user's own ("Das bin ich"). */
  claim: z.boolean(),
});
export type PersonProfileCan = z.infer<typeof PersonProfileCan>;

export const PersonProfile = z.object({
  id: z.uuid(),
  displayName: z.string(),
  imageUrl: z.string().nullable(),
  primaryEmail: z.string().nullable(),
  emails: z.array(z.object({ id: z.uuid(), email: z.string(), isPrimary: z.boolean() })),
  phones: z.array(z.object({ id: z.uuid(), phone: z.string(), type: z.string().nullable() })),
  meetingsAll: z.number().int().min(0),
  meetings90: z.number().int().min(0),
  score: z.number().int().min(0).max(100).nullable(),
  tags: z.array(z.object({ id: z.uuid(), name: z.string(), color: z.string() })),
  facts: z
    .object({ role: z.string().nullable(), location: z.string().nullable(), companies: z.array(PersonStation) })
    .nullable(),
  sources: z.array(PersonSource),
  accessLevel: AccessLevel,
  can: PersonProfileCan,
  counts: z.object({
    timeline: z.number().int().min(0),
    notes: z.number().int().min(0),
    files: z.number().int().min(0),
  }),
  birthday: z.string().nullable(),
  metNote: z.string().nullable(),
  introducedBy: z.string().nullable(),
  linkedinUrl: z.string().nullable(),
  recordFields: z.array(RecordField),
  recentInteractions: z.array(RecentInteraction),
  connections: z.array(PersonConnection),
  timelineEvents: z.array(TimelineEvent),
});
export type PersonProfile = z.infer<typeof PersonProfile>;

const PROFILE_FIELDS = ["displayName", "birthday", "metNote", "introducedBy"] as const;

/** Exactly one of the fields changes per call. */
export const PersonUpdateProfileInput = z
  .object({
    id: z.uuid(),
    displayName: Name.optional(),
    birthday: DayText.nullable().optional(),
    metNote: NoteText.nullable().optional(),
    introducedBy: z.string().trim().max(200).nullable().optional(),
  })
  .refine((v) => PROFILE_FIELDS.filter((k) => v[k] !== undefined).length === 1, {
    message: "Genau ein Feld wird geändert.",
  });

export const PersonEmailInput = z.object({ personId: z.uuid(), email: z.string().trim().pipe(z.email()) });
export const PersonPhoneInput = z.object({ personId: z.uuid(), phone: z.string().trim().min(3).max(60) });
export const RowIdInput = z.object({ id: z.uuid() });

/** What an e-mail or phone change brought about besides itself; each only when it happened. */
export const PersonContactChange = z.object({
  companyName: z.string().optional(),
  mergedFrom: z.string().optional(),
  companySuggestion: z.object({ name: z.string() }).optional(),
});
export type PersonContactChange = z.infer<typeof PersonContactChange>;

export const SuggestEmailsInput = z.object({
  q: z.string().trim().min(1).max(320),
  excludePersonId: z.uuid().optional(),
  limit: z.number().int().min(1).max(20).default(8),
});
export const EmailSuggestion = z.object({
  email: z.string(),
  kind: z.enum(["person", "company"]),
  ownerId: z.uuid(),
  ownerLabel: z.string(),
  /**
   * A person holding the address: adding it to the asked-for person merges this one in. False
   * where the server would refuse the merge; the address is then added without one.
   */
  merges: z.boolean(),
});
export type EmailSuggestion = z.infer<typeof EmailSuggestion>;

export const PersonFactInput = z.object({
  personId: z.uuid(),
  factType: z.enum(["role", "location"]),
  value: z.string().trim().max(200).nullable(),
});

export const TagEntry = z.object({ id: z.uuid(), name: z.string(), color: z.string() });
export const TagAssignInput = z.object({ personId: z.uuid(), name: z.string().trim().min(1).max(60) });
export const TagUnassignInput = z.object({ personId: z.uuid(), tagId: z.uuid() });

export const MeIdentity = z.object({ me: z.object({ personId: z.uuid().nullable() }) });
export const ClaimSuggestion = z.object({ personId: z.uuid() });
export const MeClaimInput = z.object({ personId: z.uuid().nullable() });
export const MeClaimResult = z.object({ personId: z.uuid().nullable() });

export const ListsForSubjectInput = z.object({ subjectId: z.uuid(), subjectType: SubjectType.default("person") });
export const SubjectListMembership = z.object({
  id: z.uuid(),
  name: z.string(),
  kind: z.enum(["static", "dynamic"]),
  values: z.array(z.object({ label: z.string(), display: z.string().nullable() })),
});
export const ListsForSubject = z.object({ lists: z.array(SubjectListMembership) });
export type ListsForSubject = z.infer<typeof ListsForSubject>;

export const CustomFieldCreateInput = z
  .object({
    subjectType: SubjectType,
    scope: z.enum(["record", "list"]),
    listId: z.uuid().optional(),
    key: z
      .string()
      .trim()
      .min(1)
      .max(60)
      .regex(/^[a-z0-9_]+$/),
    label: z.string().trim().min(1).max(120),
    dataType: z.enum(["text", "number", "date", "select", "status"]),
    options: z.array(z.string().trim().min(1).max(120)).max(100).optional(),
  })
  // From a list page the list is named for either scope: a record attribute then lives in the
  // list's account, so that a team list shows it. The list's attributes card may make an option
  // field without options yet.
  .refine((v) => v.scope === "record" || v.listId !== undefined, {
    message: "Ein Listen-Attribut braucht seine Liste.",
    path: ["listId"],
  });

export const CustomFieldSetValueInput = z.object({
  fieldId: z.uuid(),
  subjectId: z.uuid(),
  listId: z.uuid().optional(),
  value: CustomValue,
});
