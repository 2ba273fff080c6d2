import { oc } from "@orpc/contract";
import { z } from "zod";
import { Count, Empty, NoInput } from "./common";
import { PeopleRestoreInput, PeopleRestoreResult, TrashEntry } from "../maintenance";
import {
  PeopleLinkInput,
  PeopleLinkResult,
  PeopleListEntry,
  PeopleRemoveResult,
  PeopleShareInput,
  PeopleShareResult,
  PersonIdInput,
  PersonIdsInput,
} from "../network";
import {
  EmailSuggestion,
  PersonContactChange,
  PersonEmailInput,
  PersonFactInput,
  PersonGetInput,
  PersonPhoneInput,
  PersonProfile,
  PersonUpdateProfileInput,
  RowIdInput,
  SuggestEmailsInput,
} from "../person";
import { Conversation, ConversationInput, PersonCreateResult } from "../person-activity";
import { PeopleTotalInput } from "../schemas";
import { PeopleListInput, PersonCreateInput } from "../schemas";
import { StationAddInput, StationRemoveInput, StationUpdateInput } from "../stations";

export const peopleProcedures = {
  total: oc.input(PeopleTotalInput).output(Count),
  list: oc.input(PeopleListInput).output(z.array(PeopleListEntry)),
  link: oc.input(PeopleLinkInput).output(PeopleLinkResult),
  share: oc.input(PeopleShareInput).output(PeopleShareResult),
  remove: oc.input(PersonIdsInput).output(PeopleRemoveResult),
  makeCompany: oc.input(PersonIdInput).output(z.object({ companyLocalId: z.uuid() })),
  deleted: oc.input(NoInput).output(z.array(TrashEntry)),
  restore: oc.input(PeopleRestoreInput).output(PeopleRestoreResult),
  get: oc.input(PersonGetInput).output(PersonProfile),
  updateProfile: oc.input(PersonUpdateProfileInput).output(Empty),
  addEmail: oc.input(PersonEmailInput).output(PersonContactChange),
  claimCompanyEmail: oc.input(PersonEmailInput).output(PersonContactChange),
  removeEmail: oc.input(RowIdInput).output(PersonContactChange),
  setPrimaryEmail: oc.input(RowIdInput).output(PersonContactChange),
  suggestEmails: oc.input(SuggestEmailsInput).output(z.array(EmailSuggestion)),
  addPhone: oc.input(PersonPhoneInput).output(PersonContactChange),
  removePhone: oc.input(RowIdInput).output(PersonContactChange),
  setFact: oc.input(PersonFactInput).output(Empty),
  conversation: oc.input(ConversationInput).output(Conversation),
  create: oc.input(PersonCreateInput).output(PersonCreateResult),
  addStation: oc.input(StationAddInput).output(Empty),
  updateStation: oc.input(StationUpdateInput).output(Empty),
  removeStation: oc.input(StationRemoveInput).output(Empty),
};
