import { z } from "zod";
import { FilterGroup, LayoutConfig, SortSpec } from "./schemas";
import { HeuteLocale } from "./today";

// Inputs and answers of the lists overview, the creation wizard, the list workspace and its
// saved views and custom attributes.

export const SubjectType = z.enum(["person", "company"]);
export type SubjectType = z.infer<typeof SubjectType>;
export const ListKind = z.enum(["static", "dynamic"]);

const ListName = z.string().trim().min(1).max(120);
const Description = z.string().trim().max(2000);
/** A selection of members; it may span pages, so it is not bound to the page size. */
const SubjectIds = z.array(z.uuid()).min(1).max(1000);

export const ListIdInput = z.object({ id: z.uuid() });

/** What the user may do with a list; screens offer only these actions. */
export const ListCan = z.object({
  edit: z.boolean(),
  delete: z.boolean(),
  share: z.boolean(),
  addMembers: z.boolean(),
  removeMembers: z.boolean(),
  changeStages: z.boolean(),
  freeze: z.boolean(),
});
export type ListCan = z.infer<typeof ListCan>;

/**
 * Why a record was not added to a list: "not_in_list_space" = the user sees it, but it is not
 * visible where the list lives, so the list would never show it; "not_found" = unknown or deleted.
 */
export const NotAddedReason = z.enum(["not_in_list_space", "not_found"]);
export const AddMembersResult = z.object({
  added: z.number().int().min(0),
  notAdded: z.array(z.object({ id: z.uuid(), reason: NotAddedReason })),
});
export type AddMembersResult = z.infer<typeof AddMembersResult>;
export const ListRefInput = z.object({ listId: z.uuid() });

/** The short form {name, subjectType} makes an empty static list; a rule makes a Smart List or, with snapshot, a filled one. */
export const ListCreateInput = z
  .object({
    name: ListName,
    description: Description.optional(),
    subjectType: SubjectType,
    rule: FilterGroup.optional(),
    snapshot: z.boolean().optional(),
  })
  .refine((v) => !v.snapshot || v.rule !== undefined, {
    message: "Eine Liste aus Filter braucht eine Regel.",
    path: ["rule"],
  });
export const ListCreateResult = z.object({ id: z.uuid(), name: z.string(), kind: ListKind });

export const ListsRemoveInput = z.object({ ids: z.array(z.uuid()).min(1).max(100) });
export const ListUpdateInput = z.object({ id: z.uuid(), name: ListName, description: Description.nullable() });
export const ListTeamVisibleInput = z.object({ id: z.uuid(), teamVisible: z.boolean() });
export const ListShareInput = z.object({ id: z.uuid(), targetAccountId: z.uuid() });

export const SharedInList = z.object({
  id: z.uuid(),
  name: z.string(),
  description: z.string().nullable(),
  kind: ListKind,
  subjectType: SubjectType,
  size: z.number().int().min(0),
  updatedAt: z.date(),
  sharedByName: z.string(),
  teamName: z.string(),
  can: ListCan,
});
export type SharedInList = z.infer<typeof SharedInList>;

export const ListFieldsInput = z.object({ subjectType: SubjectType });
export const PreviewRuleInput = z.object({ subjectType: SubjectType, rule: FilterGroup });
export const RulePreview = z.object({
  count: z.number().int().min(0),
  sample: z.array(z.object({ name: z.string() })),
});
export type RulePreview = z.infer<typeof RulePreview>;

/** Boards and grouped tables show every member they count, up to this many at once. */
export const WHOLE_LIST_LIMIT = 2000;
export const ListGetInput = z.object({
  id: z.uuid(),
  limit: z.number().int().min(1).max(WHOLE_LIST_LIMIT).default(50),
  offset: z.number().int().min(0).default(0),
  columns: z.array(z.string().startsWith("custom.").max(120)).max(12).optional(),
  filter: FilterGroup.optional(),
  sort: SortSpec.optional(),
});

export const CustomValue = z.union([z.string(), z.number(), z.array(z.string())]).nullable();

export const MaterializeResult = z.object({ entered: z.number().int().min(0), exited: z.number().int().min(0) });
export const RemoveMembersInput = z.object({ listId: z.uuid(), subjectIds: SubjectIds });
export const QuickAddInput = z.object({
  listId: z.uuid(),
  name: z.string().trim().min(1).max(200),
  email: z.email().optional(),
  stageId: z.uuid().optional(),
});

export const ListStages = z.object({
  stages: z.array(z.object({ id: z.uuid(), name: z.string() })),
  assignments: z.array(z.object({ subjectId: z.uuid(), stageId: z.uuid() })),
});
/** With the page's filter, the sums cover exactly the members the board shows. */
export const BoardStatsInput = z.object({
  listId: z.uuid(),
  sumField: z.string().max(120).optional(),
  filter: FilterGroup.optional(),
});
export const BoardStats = z.object({
  newThisWeek: z.number().int().min(0),
  stats: z.array(z.object({ stageId: z.uuid(), sum: z.number().nullable(), avgDays: z.number().nullable() })),
});

// ---------------------------------------------------------------- custom attributes

export const CustomFieldsListInput = z.object({
  subjectType: SubjectType.default("person"),
  listId: z.uuid().optional(),
});
export const CustomFieldEntry = z.object({
  id: z.uuid(),
  scope: z.enum(["record", "list"]),
  key: z.string(),
  label: z.string(),
  dataType: z.enum(["text", "number", "date", "select", "multi_select", "status"]),
  options: z.array(z.object({ id: z.string(), label: z.string(), archivedAt: z.date().nullable() })),
});
export type CustomFieldEntry = z.infer<typeof CustomFieldEntry>;
export const SetValueManyInput = z.object({
  fieldId: z.uuid(),
  subjectIds: SubjectIds,
  listId: z.uuid().optional(),
  value: CustomValue,
});

// ---------------------------------------------------------------- views

export const ViewLayout = z.enum(["table", "board"]);
export type ViewLayout = z.infer<typeof ViewLayout>;
const ViewName = z.string().trim().min(1).max(80);

export const ListView = z.object({
  id: z.uuid(),
  name: z.string(),
  defaultLayout: ViewLayout,
  layoutConfig: LayoutConfig.nullable(),
  extraFilter: FilterGroup.nullable(),
  sort: SortSpec.nullable(),
  teamVisible: z.boolean(),
  isMine: z.boolean(),
  readOnly: z.boolean(),
});
export type ListView = z.infer<typeof ListView>;

export const ViewCreateInput = z.object({
  listId: z.uuid(),
  name: ViewName,
  defaultLayout: ViewLayout,
  layoutConfig: LayoutConfig,
  extraFilter: FilterGroup.optional(),
  sort: SortSpec.optional(),
});
/** One change at a time: the screens save a rename, a share, a layout, a filter or a sort on its own. */
export const ViewUpdateInput = z
  .object({
    id: z.uuid(),
    name: ViewName.optional(),
    teamVisible: z.boolean().optional(),
    layoutConfig: LayoutConfig.optional(),
    extraFilter: FilterGroup.nullable().optional(),
    sort: SortSpec.nullable().optional(),
  })
  .refine((v) => Object.keys(v).length > 1, { message: "Nichts zu ändern." });

// ---------------------------------------------------------------- boards, attributes, CSV

export const CreateStageInput = z.object({ listId: z.uuid(), name: z.string().trim().min(1).max(80) });
export const MoveToStageInput = z.object({ listId: z.uuid(), subjectId: z.uuid(), stageId: z.uuid().nullable() });

export const CustomFieldIdInput = z.object({ id: z.uuid() });
export const ArchiveImpact = z.object({
  lists: z.array(z.object({ id: z.uuid(), name: z.string() })),
  views: z.array(z.object({ id: z.uuid(), name: z.string() })),
  valueCount: z.number().int().min(0),
});
/** What one import may carry: the screen sends the first rows and says so when it leaves some out. */
export const IMPORT_MAX_ROWS = 2000;
/** A cell of an imported file: U+FFFD stands for a letter lost in reading it, which nobody could recover once stored. */
const fileText = (text: z.ZodString) =>
  text.refine((value) => !value.includes("\uFFFD"), {
    message: "Der Text enthält „\uFFFD“: Beim Lesen der Datei ging dort ein Zeichen verloren.",
  });
export const ImportRow = z.object({
  name: fileText(z.string().trim().min(1).max(200)),
  email: fileText(z.string().trim().max(320)).optional(),
  values: z.record(z.uuid(), fileText(z.string().max(2000))).optional(),
});
export type ImportRow = z.infer<typeof ImportRow>;
export const ImportRowsInput = z.object({ listId: z.uuid(), rows: z.array(ImportRow).min(1).max(IMPORT_MAX_ROWS) });
export const ImportResult = z.object({
  imported: z.number().int().min(0),
  created: z.number().int().min(0),
  matched: z.number().int().min(0),
});
/** The file's column headers are in the language of the user who asks for it. */
export const ExportCsvInput = ListIdInput.extend({ locale: HeuteLocale.default("de") });
export const ExportCsvResult = z.object({ csv: z.string(), filename: z.string(), rows: z.number().int().min(0) });

export const ListsFilter = z.enum(["all", "smart", "mine", "shared"]);
export const ListsListInput = z
  .object({
    search: z.string().optional(),
    filter: ListsFilter.default("all"),
  })
  .optional();

export const ListSummary = z.object({
  id: z.uuid(),
  name: z.string(),
  description: z.string().nullable(),
  kind: z.enum(["static", "dynamic"]),
  subjectType: z.enum(["person", "company"]),
  size: z.number().int().min(0),
  isPinned: z.boolean(),
  pinPosition: z.number().int().nullable(),
  teamVisible: z.boolean(),
  updatedAt: z.date(),
  isMine: z.boolean(),
  homeAccountId: z.uuid(),
  sharedTeams: z.array(z.object({ accountId: z.uuid(), name: z.string() })),
  sharedWith: z.array(z.string()),
  can: ListCan,
});
export type ListSummary = z.infer<typeof ListSummary>;
