import { oc } from "@orpc/contract";
import { z } from "zod";
import {
  CompaniesListInput,
  LinkedInCreateLiveInput,
  LinkedInDisconnectInput,
  PeopleListInput,
  SyncCompleteInput,
  SyncLeaseInput,
  SyncPauseInput,
} from "./schemas";
import { SearchSuggestions } from "./search";
import {
  ConnectionStartInput,
  UnmatchedAssignInput,
  WhatsAppCreateLiveInput,
  WhatsAppDisconnectInput,
} from "./schemas";
import {
  ConnectedAccountEntry,
  ConnectionIdInput,
  ConnectionRefreshResult,
  ConnectionSetSharingInput,
  ConnectionSharingResult,
  ConnectionStartResult,
  WhatsAppConnection,
  WhatsAppLiveConnection,
} from "./connections";
import { HeuteOverview, HeuteOverviewInput } from "./today";
import { MergeCandidate, MergeDecideInput, PeopleRestoreInput, PeopleRestoreResult, TrashEntry } from "./maintenance";
import {
  TeamCreateInput,
  TeamCreateResult,
  TeamIdInput,
  TeamInvite,
  TeamInviteInput,
  TeamLeaveInput,
  TeamLeaveResult,
  TeamMember,
} from "./team";
import {
  GmailContactCreation,
  GmailContactCreationInput,
  MessagesList,
  MessagesListInput,
  Observations,
  ObservationsInput,
  UnmatchedList,
  UnmatchedListInput,
} from "./whatsapp-store";
import {
  CompanyDuplicatePair,
  CompanyEnrichInput,
  CompanyEnrichResult,
  CompanyIdInput,
  CompanyIdsInput,
  CompanyLinkInput,
  CompanyListEntry,
  CompanyLocalIdInput,
  CompanyMergeInput,
  CompanyPerson,
  CompanyProfile,
  CompanyShareInput,
  CompanyShareResult,
  LegalOrganisationEnrichInput,
  LegalOrganisationListEntry,
  LegalOrganisationMergeInput,
  LegalOrganisationProfile,
  LegalOrganisationsListInput,
  LegalOrganisationSuggestInput,
  LegalOrganisationSuggestion,
} from "./companies";
import {
  Done,
  LinkedInConnection,
  LinkedInCreateLiveResult,
  LinkedInProgress,
  LinkedInSettingsChangeInput,
  SyncLeaseResult,
  SyncPauseResult,
} from "./linkedin";
import {
  ListAddMembersInput,
  MergeDirectInput,
  PeopleLinkInput,
  PeopleListEntry,
  PeopleShareInput,
  PeopleShareResult,
  PersonIdInput,
  PersonIdsInput,
  PlaceSuggestion,
  PlacesAutocompleteInput,
  TagManyInput,
} from "./network";
import { MapMarkers, MapMarkersInput } from "./places";
import {
  ArchiveImpact,
  BoardStats,
  BoardStatsInput,
  CreateStageInput,
  CustomFieldEntry,
  CustomFieldIdInput,
  CustomFieldsListInput,
  ExportCsvResult,
  ImportResult,
  ImportRowsInput,
  ListCreateInput,
  ListCreateResult,
  ListDetail,
  ListFieldsInput,
  ListGetInput,
  ListIdInput,
  ListRefInput,
  ListShareInput,
  ListStages,
  ListsRemoveInput,
  ListTeamVisibleInput,
  ListUpdateInput,
  ListView,
  MaterializeResult,
  MoveToStageInput,
  PreviewRuleInput,
  QuickAddInput,
  RemoveMembersInput,
  RulePreview,
  SetValueManyInput,
  SharedInList,
  ViewCreateInput,
  ViewUpdateInput,
} from "./lists";
import { FieldDefinition } from "./schemas";
import { CustomFieldCreateInput, CustomFieldSetValueInput, personProfileProcedures as profile } from "./person";
import { personActivityContract } from "./person-activity";
import {
  CompanyCreateInput,
  CompanyCreateResult,
  StationAddInput,
  StationRemoveInput,
  StationUpdateInput,
} from "./stations";

// Procedures that take "{}" also accept a call without input.
const NoInput = z.object({}).optional();

const Empty = z.object({});

const Count = z.object({ count: z.number().int().min(0) });

export const PeopleTotalInput = PeopleListInput.omit({ sort: true, limit: true, offset: true });
export const CompaniesTotalInput = CompaniesListInput.pick({ search: true, scope: true, teamAccountId: true });

export const LegalOrganisationsTotalInput = LegalOrganisationsListInput.omit({ limit: true, offset: true });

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
});
export type ListSummary = z.infer<typeof ListSummary>;

export const TeamAccount = z.object({
  accountId: z.uuid(),
  name: z.string(),
  kind: z.enum(["personal", "team"]),
  active: z.boolean(),
});
export type TeamAccount = z.infer<typeof TeamAccount>;

export const InvitationToken = z.object({ token: z.string().min(1).max(200) });

export const InvitationPreview = z.object({
  status: z.enum(["valid", "used", "expired"]),
  accountName: z.string(),
  role: z.enum(["owner", "member"]),
  expiresAt: z.date(),
});
export type InvitationPreview = z.infer<typeof InvitationPreview>;

export const SyncStatusRow = z.object({
  connectedAccountId: z.uuid(),
  resource: z.string(),
  email: z.string().optional(),
  processed: z.number().int().min(0),
  total: z.number().int().min(0).optional(),
  // `until` stays ISO text: the dock parses it and shows a fallback when it is not a date.
  blocked: z.object({ reason: z.string(), until: z.string().optional() }).optional(),
});
export type SyncStatusRow = z.infer<typeof SyncStatusRow>;

/**
 * The RPC procedures, contract first: the web client types its client from this object and the
 * local API server implements it. Procedures are added here as the screens that call them arrive.
 */
export const contract = {
  companies: {
    total: oc.input(CompaniesTotalInput).output(Count),
    list: oc.input(CompaniesListInput).output(z.array(CompanyListEntry)),
    people: oc.input(CompanyLocalIdInput).output(z.array(CompanyPerson)),
    get: oc.input(CompanyIdInput).output(CompanyProfile),
    enrich: oc.input(CompanyEnrichInput).output(CompanyEnrichResult),
    extract: oc.input(NoInput).output(z.object({})),
    link: oc.input(CompanyLinkInput).output(z.object({ linked: z.number().int().min(0) })),
    mergeDirect: oc.input(CompanyMergeInput).output(z.object({ keptCompanyLocalId: z.uuid() })),
    remove: oc.input(CompanyIdsInput).output(z.object({ removed: z.number().int().min(0) })),
    share: oc.input(CompanyShareInput).output(CompanyShareResult),
    duplicates: oc.input(NoInput).output(z.array(CompanyDuplicatePair)),
    create: oc.input(CompanyCreateInput).output(CompanyCreateResult),
  },
  connections: {
    syncStatus: oc.input(NoInput).output(z.array(SyncStatusRow)),
    list: oc.input(NoInput).output(z.array(ConnectedAccountEntry)),
    start: oc.input(ConnectionStartInput).output(ConnectionStartResult),
    disconnect: oc.input(ConnectionIdInput).output(z.object({})),
    setSharing: oc.input(ConnectionSetSharingInput).output(ConnectionSharingResult),
    sync: oc.input(ConnectionIdInput).output(z.object({})),
    refresh: oc.input(ConnectionIdInput).output(ConnectionRefreshResult),
    observations: oc.input(ObservationsInput).output(Observations),
    gmailContactCreation: oc.input(NoInput).output(GmailContactCreation),
    setGmailContactCreation: oc.input(GmailContactCreationInput).output(z.object({})),
  },
  heute: {
    overview: oc.input(HeuteOverviewInput).output(HeuteOverview),
  },
  legalOrganisations: {
    total: oc.input(LegalOrganisationsTotalInput).output(Count),
    list: oc.input(LegalOrganisationsListInput).output(z.array(LegalOrganisationListEntry)),
    get: oc.input(CompanyIdInput).output(LegalOrganisationProfile),
    suggest: oc.input(LegalOrganisationSuggestInput).output(z.array(LegalOrganisationSuggestion)),
    enrich: oc.input(LegalOrganisationEnrichInput).output(z.object({})),
    mergeDirect: oc.input(LegalOrganisationMergeInput).output(z.object({ keptLegalOrganisationId: z.uuid() })),
  },
  linkedin: {
    connectionStatus: oc.input(NoInput).output(z.array(LinkedInConnection)),
    progress: oc.input(NoInput).output(LinkedInProgress),
    createLive: oc.input(LinkedInCreateLiveInput).output(LinkedInCreateLiveResult),
    updateSettings: oc.input(LinkedInSettingsChangeInput).output(Done),
    resync: oc.input(NoInput).output(Done),
    disconnect: oc.input(LinkedInDisconnectInput).output(Done),
    ...personActivityContract.linkedin,
  },
  lists: {
    list: oc.input(ListsListInput).output(z.array(ListSummary)),
    addMembers: oc.input(ListAddMembersInput).output(z.object({ added: z.number().int().min(0) })),
    get: oc.input(ListGetInput).output(ListDetail),
    fields: oc.input(ListFieldsInput).output(z.array(FieldDefinition)),
    previewRule: oc.input(PreviewRuleInput).output(RulePreview),
    create: oc.input(ListCreateInput).output(ListCreateResult),
    pin: oc.input(ListRefInput).output(Empty),
    unpin: oc.input(ListRefInput).output(Empty),
    share: oc.input(ListShareInput).output(Empty),
    unshare: oc.input(ListShareInput).output(Empty),
    sharedIn: oc.input(NoInput).output(z.array(SharedInList)),
    shares: oc.input(ListIdInput).output(z.array(z.object({ targetAccountId: z.uuid() }))),
    remove: oc.input(ListsRemoveInput).output(z.object({ removed: z.number().int().min(0) })),
    update: oc.input(ListUpdateInput).output(Empty),
    setTeamVisible: oc.input(ListTeamVisibleInput).output(z.object({ teamVisible: z.boolean() })),
    duplicate: oc.input(ListIdInput).output(z.object({ id: z.uuid(), name: z.string() })),
    materialize: oc.input(ListRefInput).output(MaterializeResult),
    freeze: oc.input(ListIdInput).output(z.object({ frozen: z.number().int().min(0) })),
    removeMembers: oc.input(RemoveMembersInput).output(z.object({ removed: z.number().int().min(0) })),
    quickAdd: oc.input(QuickAddInput).output(z.object({ name: z.string() })),
    stages: oc.input(ListRefInput).output(ListStages),
    boardStats: oc.input(BoardStatsInput).output(BoardStats),
    createStage: oc.input(CreateStageInput).output(Empty),
    moveToStage: oc.input(MoveToStageInput).output(Empty),
    exportCsv: oc.input(ListIdInput).output(ExportCsvResult),
    importRows: oc.input(ImportRowsInput).output(ImportResult),
    ...profile.lists,
  },
  customFields: {
    list: oc.input(CustomFieldsListInput).output(z.array(CustomFieldEntry)),
    setValueMany: oc.input(SetValueManyInput).output(z.object({ updated: z.number().int().min(0) })),
    create: oc.input(CustomFieldCreateInput).output(z.object({ id: z.uuid(), label: z.string() })),
    setValue: oc.input(CustomFieldSetValueInput).output(Empty),
    archive: oc.input(CustomFieldIdInput).output(Empty),
    archiveImpact: oc.input(CustomFieldIdInput).output(ArchiveImpact),
  },
  views: {
    list: oc.input(ListRefInput).output(z.array(ListView)),
    create: oc.input(ViewCreateInput).output(z.object({ id: z.uuid(), name: z.string() })),
    update: oc.input(ViewUpdateInput).output(Empty),
    remove: oc.input(ListIdInput).output(Empty),
  },
  me: { ...profile.me, ...personActivityContract.me },
  merges: {
    total: oc.input(NoInput).output(Count),
    mergeDirect: oc.input(MergeDirectInput).output(z.object({ keptPersonId: z.uuid() })),
    list: oc.input(NoInput).output(z.array(MergeCandidate)),
    decide: oc.input(MergeDecideInput).output(z.object({})),
  },
  people: {
    total: oc.input(PeopleTotalInput).output(Count),
    list: oc.input(PeopleListInput).output(z.array(PeopleListEntry)),
    link: oc.input(PeopleLinkInput).output(z.object({ linked: z.number().int().min(0) })),
    share: oc.input(PeopleShareInput).output(PeopleShareResult),
    remove: oc.input(PersonIdsInput).output(z.object({ deleted: z.number().int().min(0) })),
    makeCompany: oc.input(PersonIdInput).output(z.object({ companyLocalId: z.uuid() })),
    deleted: oc.input(NoInput).output(z.array(TrashEntry)),
    restore: oc.input(PeopleRestoreInput).output(PeopleRestoreResult),
    ...profile.people,
    ...personActivityContract.people,
    addStation: oc.input(StationAddInput).output(Empty),
    updateStation: oc.input(StationUpdateInput).output(Empty),
    removeStation: oc.input(StationRemoveInput).output(Empty),
  },
  places: {
    autocomplete: oc.input(PlacesAutocompleteInput).output(z.array(PlaceSuggestion)),
    mapMarkers: oc.input(MapMarkersInput).output(MapMarkers),
  },
  tags: {
    assignMany: oc.input(TagManyInput).output(z.object({ name: z.string(), assigned: z.number().int().min(0) })),
    unassignMany: oc.input(TagManyInput).output(z.object({ removed: z.number().int().min(0) })),
    ...profile.tags,
  },
  search: {
    suggest: oc.input(NoInput).output(SearchSuggestions),
  },
  sync: {
    lease: oc.input(SyncLeaseInput).output(SyncLeaseResult),
    complete: oc.input(SyncCompleteInput).output(Done),
    pause: oc.input(SyncPauseInput).output(SyncPauseResult),
  },
  team: {
    myAccounts: oc.input(NoInput).output(z.array(TeamAccount)),
    preview: oc.input(InvitationToken).output(InvitationPreview),
    accept: oc.input(InvitationToken).output(z.object({ accountName: z.string() })),
    members: oc.input(NoInput).output(z.array(TeamMember)),
    invites: oc.input(NoInput).output(z.array(TeamInvite)),
    invite: oc.input(TeamInviteInput).output(TeamInvite.pick({ id: true, token: true, expiresAt: true })),
    revokeInvite: oc.input(TeamIdInput).output(z.object({})),
    create: oc.input(TeamCreateInput).output(TeamCreateResult),
    leave: oc.input(TeamLeaveInput).output(TeamLeaveResult),
  },
  whatsapp: {
    connectionStatus: oc.input(NoInput).output(z.array(WhatsAppConnection)),
    createLive: oc.input(WhatsAppCreateLiveInput).output(WhatsAppLiveConnection),
    disconnect: oc.input(WhatsAppDisconnectInput).output(z.object({})),
    listUnmatched: oc.input(UnmatchedListInput).output(UnmatchedList),
    listMessages: oc.input(MessagesListInput).output(MessagesList),
    assignUnmatched: oc.input(UnmatchedAssignInput).output(z.object({})),
    ...personActivityContract.whatsapp,
  },
};

export type Contract = typeof contract;
