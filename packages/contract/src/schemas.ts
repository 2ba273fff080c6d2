import { z } from "zod";
import { SERVER_ERRORS } from "./server-errors";

// The desktop build's content-security policy forbids evaluated code; zod would otherwise
// probe `new Function` on first use and trip a policy violation.
z.config({ jitless: true });

const EMAIL_MESSAGE = "Bitte gib eine gueltige E-Mail-Adresse ein.";

const text = (min?: number, max?: number) => {
  let s = z.string();
  if (min !== undefined) s = s.min(min);
  if (max !== undefined) s = s.max(max);
  return s;
};
const int = (min?: number, max?: number) => {
  let n = z.number().int();
  if (min !== undefined) n = n.min(min);
  if (max !== undefined) n = n.max(max);
  return n;
};
const dateTime = () => z.iso.datetime({ offset: true });

// ---------------------------------------------------------------- sign-in forms

export const LoginInput = z.object({
  email: z.email({ error: EMAIL_MESSAGE }),
  password: z.string({ error: "Bitte gib dein Passwort ein." }).min(1, { error: "Bitte gib dein Passwort ein." }),
});
export type LoginInput = z.infer<typeof LoginInput>;

/** The desktop sign-in: the one-time code from the pylo: link, traded for a session token. */
export const DesktopExchangeInput = z.object({ code: z.string().min(1).max(200) });
export type DesktopExchangeInput = z.infer<typeof DesktopExchangeInput>;
export const DesktopExchangeResult = z.object({ token: z.string().min(1) });
export type DesktopExchangeResult = z.infer<typeof DesktopExchangeResult>;

export const SignupInput = z.object({
  name: z.string({ error: "Bitte gib deinen Namen ein." }).min(2, { error: "Bitte gib deinen Namen ein." }),
  email: z.email({ error: EMAIL_MESSAGE }),
  password: z
    .string({ error: "Das Passwort braucht mindestens 8 Zeichen." })
    .min(8, { error: "Das Passwort braucht mindestens 8 Zeichen." }),
});
export type SignupInput = z.infer<typeof SignupInput>;

// ---------------------------------------------------------------- people and companies

export const Person = z.object({
  id: z.uuid(),
  displayName: text(1),
  primaryEmail: z.email().nullable(),
  createdAt: z.date(),
  emails: z.array(z.object({ id: z.uuid(), email: z.string(), isPrimary: z.boolean() })),
  phones: z.array(z.object({ id: z.uuid(), phone: z.string(), type: z.string().nullable() })),
});
export type Person = z.infer<typeof Person>;

// Bounded as the profile bounds a rename and an added number.
export const PersonCreateInput = z.object({
  displayName: z.string().trim().min(1).max(200),
  email: z.email().optional(),
  phone: z.string().trim().min(3).max(60).optional(),
});
export type PersonCreateInput = z.infer<typeof PersonCreateInput>;

export const Scope = z.enum(["mein", "team"]);
export type Scope = z.infer<typeof Scope>;

const filterTexts = () => z.array(text(1)).optional();

export const PeopleListInput = z.object({
  search: z.string().optional(),
  tags: filterTexts(),
  lists: filterTexts(),
  companies: filterTexts(),
  roles: filterTexts(),
  locations: filterTexts(),
  scoreMin: int(0, 100).optional(),
  scoreMax: int(0, 100).optional(),
  networkChannel: z.enum(["crm", "linkedin", "all"]).default("crm"),
  scope: Scope.default("mein"),
  teamAccountId: z.uuid().optional(),
  sort: z.enum(["name", "interaction", "interactions", "strength"]).default("interaction"),
  limit: int(1, 100).default(50),
  offset: int(0).default(0),
});
export type PeopleListInput = z.infer<typeof PeopleListInput>;

export const CompaniesListInput = z.object({
  search: z.string().optional(),
  scope: Scope.default("mein"),
  teamAccountId: z.uuid().optional(),
  sort: z.enum(["name", "interaction", "interactions"]).default("interaction"),
  limit: int(1, 100).default(50),
  offset: int(0).default(0),
});
export type CompaniesListInput = z.infer<typeof CompaniesListInput>;

// ---------------------------------------------------------------- connected accounts

export const ConnectionScope = z.enum(["contacts", "calendar", "gmail"]);
export const ConnectionPurpose = z.enum(["work", "private"]);
export const ConnectionProvider = z.enum(["google", "microsoft", "imap", "whatsapp", "linkedin"]);
export const ConnectedAccountStatus = z.enum(["pending", "active", "revoked", "error"]);
export type ConnectionProvider = z.infer<typeof ConnectionProvider>;
export type ConnectedAccountStatus = z.infer<typeof ConnectedAccountStatus>;

export const ConnectionStartInput = z.object({
  purpose: ConnectionPurpose,
  scopes: z.array(ConnectionScope).min(1).default(["contacts"]),
  teamVisible: z.boolean().optional(),
  targetAccountId: z.uuid().optional(),
  autoShareContacts: z.boolean().optional(),
  clientKind: z.enum(["web", "desktop"]).optional(),
});
export type ConnectionStartInput = z.infer<typeof ConnectionStartInput>;

export const ConnectedAccount = z.object({
  id: z.uuid(),
  provider: ConnectionProvider,
  email: z.string().nullable(),
  purpose: ConnectionPurpose,
  teamVisible: z.boolean(),
  targetAccountId: z.uuid().nullable(),
  targetAccountName: z.string().nullable(),
  autoShareContacts: z.boolean(),
  scopes: z.array(z.string()),
  status: ConnectedAccountStatus,
  connectedAt: z.date(),
});
export type ConnectedAccount = z.infer<typeof ConnectedAccount>;

// ---------------------------------------------------------------- observed records

export const ExternalProvider = z.enum(["linkedin", "google", "whatsapp", "csv"]);
export const RecordKind = z.enum(["connection", "profile", "contact"]);

export const ExperienceEntry = z.object({
  title: z.string().optional(),
  companyName: z.string().optional(),
  startedOn: z.string().nullable().optional(),
  endedOn: z.string().nullable().optional(),
  current: z.boolean().optional(),
});
export type ExperienceEntry = z.infer<typeof ExperienceEntry>;

const optionalText = () => z.string().nullable().optional();

export const ExternalRecord = z.object({
  provider: ExternalProvider,
  externalId: text(1),
  recordKind: RecordKind,
  displayName: optionalText(),
  headline: optionalText(),
  email: optionalText(),
  phone: optionalText(),
  pictureUrl: optionalText(),
  vanityName: optionalText(),
  experience: z.array(ExperienceEntry).optional(),
  contentHash: z.string().optional(),
  observedAt: dateTime().optional(),
  payloadRef: z.record(z.string(), z.unknown()).optional(),
});
export type ExternalRecord = z.infer<typeof ExternalRecord>;

export const MatchEvidence = z.enum([
  "same_external_identity",
  "same_email",
  "same_phone",
  "matching_company",
  "name_similarity",
  "urn_exact",
  "weak_name_only",
  "policy_skip",
]);

export const MatchCandidate = z.object({
  personId: z.uuid(),
  displayName: z.string().optional(),
  score: z.number().min(0).max(1).optional(),
});

export const ResolutionDecision = z.discriminatedUnion("action", [
  z.object({
    action: z.literal("link"),
    personId: z.uuid(),
    confidence: z.number().min(0).max(1),
    evidence: z.array(MatchEvidence).min(1),
  }),
  z.object({
    action: z.literal("create"),
    confidence: z.number().min(0).max(1),
    evidence: z.array(MatchEvidence).min(1),
  }),
  z.object({
    action: z.literal("review"),
    candidates: z.array(MatchCandidate),
    reason: text(1),
    evidence: z.array(MatchEvidence),
  }),
  z.object({
    action: z.literal("skip"),
    reason: text(1),
    evidence: z.array(MatchEvidence),
  }),
]);
export type ResolutionDecision = z.infer<typeof ResolutionDecision>;

// ---------------------------------------------------------------- LinkedIn sync

export const SyncTaskKind = z.enum(["connections_page", "enrich_profile", "download_photo", "fetch_contact_info"]);
export const SyncTaskStatus = z.enum(["pending", "leased", "done", "failed", "cancelled"]);
export const PauseReason = z.enum(["cooldown", "relogin", "captcha", "manual", "disabled"]);

const observedPaths = () => z.array(text(undefined, 600)).max(40);

export const LinkedInSettings = z.object({
  dayStartHour: int(0, 23).default(7),
  dayEndHour: int(1, 24).default(23),
  contactInfoOptIn: z.boolean().default(false),
  cooldownUntil: dateTime().nullable().optional(),
  hardPauseCount7d: int(0).default(0),
  lastHardPauseAt: dateTime().nullable().optional(),
  deviceName: text(1, 120).optional(),
  lastSeenAt: dateTime().optional(),
  observedVoyagerPaths: observedPaths().optional(),
  needsRelogin: z.boolean().default(false),
  needsCaptcha: z.boolean().default(false),
  pauseReason: PauseReason.nullable().optional(),
  connectionsCursor: z.string().nullable().optional(),
  connectionsDiscovered: int(0).default(0),
  profilesEnriched: int(0).default(0),
  syncMessagesLater: z.boolean().default(false),
});
export type LinkedInSettings = z.infer<typeof LinkedInSettings>;

export const LinkedInCreateLiveInput = z.object({
  contactInfoOptIn: z.boolean().default(false),
  dayStartHour: int(0, 23).default(7),
  dayEndHour: int(1, 24).default(23),
});

export const LinkedInDisconnectInput = z.object({
  id: z.uuid(),
  deleteStaging: z.boolean().default(true),
});

export const LinkedInUpdateSettingsInput = z.object({
  id: z.uuid(),
  settings: LinkedInSettings.partial(),
});

export const LinkedInStatusReport = z.object({
  connectedAccountId: z.uuid(),
  status: ConnectedAccountStatus,
  externalAccountId: text(1).optional(),
  deviceName: text(1, 120).optional(),
  needsRelogin: z.boolean().optional(),
  needsCaptcha: z.boolean().optional(),
  connectionsDiscovered: int(0).optional(),
  profilesEnriched: int(0).optional(),
  observedPaths: observedPaths().optional(),
});
export type LinkedInStatusReport = z.infer<typeof LinkedInStatusReport>;

export const SyncLeaseInput = z.object({
  connectedAccountId: z.uuid(),
  leaseOwner: text(1, 120),
  limit: int(1, 10).default(1),
  leaseSeconds: int(30, 600).default(120),
});

export const SyncCompleteInput = z.object({
  taskId: z.uuid(),
  connectedAccountId: z.uuid(),
  leaseOwner: text(1, 120),
  ok: z.boolean(),
  errorCode: text(undefined, 80).optional(),
  result: z.record(z.string(), z.unknown()).optional(),
});

export const SyncPauseInput = z.object({
  connectedAccountId: z.uuid(),
  reason: PauseReason,
  cooldownHours: z.number().min(1).max(168).optional(),
  messageCode: text(undefined, 80).optional(),
});

// ---------------------------------------------------------------- lists: fields, filters, layouts

export const FieldKey = text(1, 120);

export const FilterOp = z.enum([
  "in",
  "not_in",
  "eq",
  "ne",
  "contains",
  "gte",
  "lte",
  "older_than_days",
  "newer_than_days",
  "is_set",
  "not_set",
  "within_km",
]);
export type FilterOp = z.infer<typeof FilterOp>;

export const GeoRadius = z.object({
  center_place_id: z.uuid(),
  radius_km: z.number().gt(0).max(20_000),
});

/** A value to compare with is no longer than the texts it meets (attribute texts hold 2,000). */
const ConditionText = text(undefined, 2000);

export const FilterCondition = z.object({
  field: FieldKey,
  op: FilterOp,
  value: z.union([ConditionText, z.number(), z.boolean(), z.array(ConditionText).max(200), GeoRadius]).optional(),
});
export type FilterCondition = z.infer<typeof FilterCondition>;

export type FilterGroup = {
  op: "and" | "or" | "not";
  children: Array<FilterCondition | FilterGroup>;
};
const FilterGroupShape: z.ZodType<FilterGroup> = z.object({
  op: z.enum(["and", "or", "not"]),
  get children() {
    return z
      .array(z.union([FilterCondition, FilterGroupShape]))
      .min(1)
      .max(20);
  },
});

/** The rule engine's limits: how deep groups nest and how many groups and conditions a rule holds. */
export const RULE_MAX_DEPTH = 8;
export const RULE_MAX_NODES = 200;
export const RULE_TOO_DEEP = SERVER_ERRORS.rule_too_deep[1];
export const RULE_TOO_LARGE = SERVER_ERRORS.rule_too_large[1];

/**
 * The limit a rule breaks, if any, found without recursion: a hostile rule nested thousands deep
 * would otherwise exhaust the stack of the recursive schema before any limit is asked.
 */
export function ruleLimitBroken(rule: unknown): string | undefined {
  const stack: [unknown, number][] = [[rule, 0]];
  let nodes = 0;
  while (stack.length) {
    const [node, depth] = stack.pop()!;
    if (++nodes > RULE_MAX_NODES) return RULE_TOO_LARGE;
    const children = node && typeof node === "object" ? (node as { children?: unknown }).children : undefined;
    if (!Array.isArray(children)) continue;
    if (depth >= RULE_MAX_DEPTH) return RULE_TOO_DEEP;
    for (const child of children) stack.push([child, depth + 1]);
  }
  return undefined;
}

// The limits are asked first; only a rule within them meets the recursive schema.
export const FilterGroup = z
  .unknown()
  .superRefine((rule, ctx) => {
    const broken = ruleLimitBroken(rule);
    if (broken) ctx.addIssue({ code: "custom", message: broken });
  })
  .pipe(FilterGroupShape) as unknown as z.ZodType<FilterGroup, FilterGroup>;

export const FieldDataType = z.enum(["text", "number", "date", "select", "multi_select", "status", "tag", "place"]);
export type FieldDataType = z.infer<typeof FieldDataType>;

export const FieldOption = z.object({
  id: z.string(),
  label: z.string(),
  color: z.string().nullable(),
  position: z.string(),
  archived: z.boolean(),
});

export const FieldDefinition = z.object({
  key: z.string(),
  label: z.string(),
  dataType: FieldDataType,
  operators: z.array(FilterOp),
  sortable: z.boolean(),
  filterable: z.boolean(),
  groupable: z.boolean(),
  custom: z.boolean(),
  archived: z.boolean().default(false),
  scope: z.enum(["record", "list"]).default("record"),
  fieldId: z.string().nullable().default(null),
  listId: z.string().nullable().default(null),
  options: z.array(FieldOption).optional(),
});
export type FieldDefinition = z.infer<typeof FieldDefinition>;

export const SegmentKind = z.enum(["tag", "stale", "recent", "company", "active"]);

export const GroupBy = z.enum(["stage", "tag", "company", "owner"]).nullable();
export type GroupBy = z.infer<typeof GroupBy>;

/** A table view shows at most this many columns. */
export const TABLE_COLUMN_LIMIT = 12;
export const TableLayout = z.object({
  columns: z.array(FieldKey).min(1).max(TABLE_COLUMN_LIMIT),
  groupBy: GroupBy.default(null),
});

export const BoardLayout = z.object({
  title: FieldKey,
  subtitle: FieldKey.nullable().default(null),
  badges: z.array(FieldKey).max(3).default([]),
  footer: FieldKey.nullable().default(null),
  groupBy: GroupBy.default("stage"),
  sumField: FieldKey.nullable().default(null),
});

export const LayoutConfig = z.object({ table: TableLayout, board: BoardLayout });
export type LayoutConfig = z.infer<typeof LayoutConfig>;

export const SortSpec = z.object({
  field: FieldKey,
  direction: z.enum(["asc", "desc"]).default("asc"),
});
export type SortSpec = z.infer<typeof SortSpec>;

export const DEFAULT_LAYOUT_CONFIG: LayoutConfig = Object.freeze({
  table: Object.freeze({ columns: ["name", "company", "stage", "last_contact"], groupBy: null }),
  board: Object.freeze({
    title: "name",
    subtitle: "company",
    badges: ["tag"],
    footer: "last_contact",
    groupBy: "stage",
    sumField: null,
  }),
}) as LayoutConfig;

/** A filter-tree node is a group exactly when it carries children. */
export function isGroup(node: FilterCondition | FilterGroup): node is FilterGroup {
  return typeof node === "object" && node !== null && "children" in node;
}

export function isBoardStage(layout: "table" | "board", groupBy: GroupBy | undefined): boolean {
  return layout === "board" && groupBy === "stage";
}

// ---------------------------------------------------------------- WhatsApp

export const MessageKind = z.enum(["text", "image", "audio", "document", "other"]);
export const MessageDirection = z.enum(["inbound", "outbound"]);
const ImportSource = z.enum(["chat_export", "live"]);

export const WhatsAppMessage = z.object({
  externalId: text(1),
  chatId: text(1),
  counterpartId: text(1).optional(),
  counterpartPhone: z.string().optional(),
  counterpartLid: z.string().optional(),
  counterpartName: z.string().optional(),
  direction: MessageDirection,
  text: z.string().nullable(),
  kind: MessageKind.default("text"),
  occurredAt: dateTime(),
  importSource: ImportSource.optional(),
  avatarUrl: z.url().max(1000).optional(),
});
export type WhatsAppMessage = z.infer<typeof WhatsAppMessage>;

export const WhatsAppMessageBatch = z.object({
  connectedAccountId: z.uuid(),
  messages: z.array(WhatsAppMessage).min(1).max(200),
});
export type WhatsAppMessageBatch = z.infer<typeof WhatsAppMessageBatch>;

export const WhatsAppContact = z.object({
  jid: text(3, 100),
  phoneE164: text(5, 20).optional(),
  displayName: text(1, 200).optional(),
  lid: text(3, 100).optional(),
});

export const WhatsAppSettings = z.object({
  storeMessageText: z.boolean().default(true),
  onlyKnownContacts: z.boolean().default(false),
  since: dateTime().optional(),
  excludePhones: z.array(z.string()).default([]),
  importSource: ImportSource.optional(),
});

export const WhatsAppAgentStatusReport = z.object({
  connectedAccountId: z.uuid(),
  status: ConnectedAccountStatus,
  externalAccountId: text(1).optional(),
  deviceName: text(1, 120).optional(),
  contactsSynced: int(0).optional(),
  contactsSyncDone: z.boolean().optional(),
});
export type WhatsAppAgentStatusReport = z.infer<typeof WhatsAppAgentStatusReport>;

export const ChatExportImportInput = z.object({
  personId: z.uuid(),
  text: text(1, 5_000_000),
  ownName: text(1, 200),
  storeMessageText: z.boolean().default(true),
});

export const WhatsAppCreateLiveInput = z.object({
  onlyKnownContacts: z.boolean().default(false),
  storeMessageText: z.boolean().default(true),
});

export const UnmatchedAssignInput = z.object({
  externalIdentityId: z.uuid(),
  personId: z.uuid(),
});

export const WhatsAppDisconnectInput = z.object({
  id: z.uuid(),
  deleteInteractions: z.boolean().default(false),
});

export const WhatsAppUpdateSettingsInput = z.object({
  id: z.uuid(),
  settings: WhatsAppSettings.partial(),
});

export const PeopleTotalInput = PeopleListInput.omit({ sort: true, limit: true, offset: true });
export const CompaniesTotalInput = CompaniesListInput.pick({ search: true, scope: true, teamAccountId: true });
