import { oc } from "@orpc/contract";
import { z } from "zod";
import { Empty, NoInput } from "./common";
import {
  AddMembersResult,
  BoardStats,
  BoardStatsInput,
  CreateStageInput,
  ExportCsvInput,
  ExportCsvResult,
  ImportResult,
  ImportRowsInput,
  ListCreateInput,
  ListCreateResult,
  ListFieldsInput,
  ListGetInput,
  ListIdInput,
  ListRefInput,
  ListShareInput,
  ListStages,
  ListTeamVisibleInput,
  ListUpdateInput,
  ListsRemoveInput,
  MaterializeResult,
  MoveToStageInput,
  PreviewRuleInput,
  QuickAddInput,
  RemoveMembersInput,
  RulePreview,
  SharedInList,
} from "../lists";
import { ListDetail } from "../list-detail";
import { ListAddMembersInput } from "../network";
import { ListsForSubject, ListsForSubjectInput } from "../person";
import { ListSummary, ListsListInput } from "../lists";
import { FieldDefinition } from "../schemas";

export const listsProcedures = {
  list: oc.input(ListsListInput).output(z.array(ListSummary)),
  addMembers: oc.input(ListAddMembersInput).output(AddMembersResult),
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
  exportCsv: oc.input(ExportCsvInput).output(ExportCsvResult),
  importRows: oc.input(ImportRowsInput).output(ImportResult),
  forSubject: oc.input(ListsForSubjectInput).output(ListsForSubject),
};
