import { z } from "zod";
import {
  ConnectedAccountStatus,
  ExperienceEntry,
  ExternalRecord,
  LinkedInSettings,
  PauseReason,
  SyncTaskKind,
} from "./schemas";

// Answers of the `linkedin` and `sync` procedures, and the results the sync runner hands back.

/** The settings as the server shows them; every field may be missing on an older record. */
export const LinkedInConnectionSettings = z.object({
  lastSeenAt: z.string().optional(),
  cooldownUntil: z.string().nullable().optional(),
  deviceName: z.string().optional(),
  needsRelogin: z.boolean().optional(),
  needsCaptcha: z.boolean().optional(),
  pauseReason: PauseReason.nullable().optional(),
  contactInfoOptIn: z.boolean().optional(),
});
export type LinkedInConnectionSettings = z.infer<typeof LinkedInConnectionSettings>;

export const LinkedInConnection = z.object({
  id: z.uuid(),
  status: ConnectedAccountStatus,
  externalAccountId: z.string().nullable(),
  settings: LinkedInConnectionSettings,
});
export type LinkedInConnection = z.infer<typeof LinkedInConnection>;

export const LinkedInProgress = z.object({
  staging: z
    .object({
      total: z.number().int().min(0),
      enriched: z.number().int().min(0),
      review: z.number().int().min(0),
    })
    .optional(),
});
export type LinkedInProgress = z.infer<typeof LinkedInProgress>;

export const LinkedInCreateLiveResult = z.object({ agentToken: z.string(), connectedAccountId: z.uuid() });

/**
 * A change of settings: only the fields sent are changed. The shared settings schema fills in
 * defaults for absent fields, which would silently reset them (clearing a captcha would also
 * clear a pending relogin), so the change is validated without defaults.
 */
export const LinkedInSettingsChange = z.object(
  Object.fromEntries(
    Object.entries(LinkedInSettings.shape).map(([key, schema]) => [
      key,
      (schema instanceof z.ZodDefault ? schema.unwrap() : schema).optional(),
    ]),
  ) as unknown as { [K in keyof LinkedInSettings]: z.ZodOptional<z.ZodType<LinkedInSettings[K]>> },
);
export const LinkedInSettingsChangeInput = z.object({ id: z.uuid(), settings: LinkedInSettingsChange });

export const Done = z.object({ ok: z.literal(true) });

/** A leased task. The kind stays open text: the runner reports kinds it does not know. */
export const SyncTask = z.object({
  id: z.uuid(),
  kind: z.string(),
  payload: z.record(z.string(), z.unknown()),
});
export type SyncTask = z.infer<typeof SyncTask>;

export const SyncLeaseResult = z.object({
  needsRelogin: z.boolean(),
  needsCaptcha: z.boolean(),
  pausedUntil: z.string().nullable(),
  tasks: z.array(SyncTask),
});
export type SyncLeaseResult = z.infer<typeof SyncLeaseResult>;

export const SyncPauseResult = z.object({ pausedUntil: z.string().nullable() });

// Results of `sync.complete` by task kind, as the server checks them.
const LinkedInRecord = (recordKind: "connection" | "profile") =>
  ExternalRecord.extend({ provider: z.literal("linkedin"), recordKind: z.literal(recordKind) });

export const SyncTaskResults = {
  connections_page: z.object({
    records: z.array(LinkedInRecord("connection")).max(200),
    nextCursor: z.string().regex(/^\d+$/).nullable(),
  }),
  enrich_profile: z.object({
    record: LinkedInRecord("profile").extend({ experience: z.array(ExperienceEntry).max(200).optional() }),
  }),
  fetch_contact_info: z.object({
    linkedinConnectionId: z.string(),
    email: z.string().nullable(),
    phone: z.string().nullable(),
  }),
  download_photo: z.object({
    pictureStorageUrl: z.string().min(1),
    personId: z.string(),
    linkedinConnectionId: z.string(),
  }),
} satisfies Record<z.infer<typeof SyncTaskKind>, z.ZodType>;

export const LinkedInPhotoUpload = z.object({
  personId: z.string(),
  linkedinConnectionId: z.string(),
  contentType: z.string().max(100),
  base64: z.string().min(1),
});
export type LinkedInPhotoUpload = z.infer<typeof LinkedInPhotoUpload>;
export const LinkedInPhotoUploadResult = z.object({ pictureStorageUrl: z.string() });
export type LinkedInPhotoUploadResult = z.infer<typeof LinkedInPhotoUploadResult>;
