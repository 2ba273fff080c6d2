import { oc } from "@orpc/contract";
import { z } from "zod";
import { Count, NoInput } from "./common";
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
  CompanyRemoveResult,
  CompanyShareInput,
  CompanyShareResult,
} from "../companies";
import { CompaniesTotalInput } from "../schemas";
import { CompaniesListInput } from "../schemas";
import { CompanyCreateInput, CompanyCreateResult } from "../stations";

export const companiesProcedures = {
  total: oc.input(CompaniesTotalInput).output(Count),
  list: oc.input(CompaniesListInput).output(z.array(CompanyListEntry)),
  people: oc.input(CompanyLocalIdInput).output(z.array(CompanyPerson)),
  get: oc.input(CompanyIdInput).output(CompanyProfile),
  enrich: oc.input(CompanyEnrichInput).output(CompanyEnrichResult),
  extract: oc.input(NoInput).output(z.object({})),
  link: oc.input(CompanyLinkInput).output(z.object({ linked: z.number().int().min(0) })),
  mergeDirect: oc.input(CompanyMergeInput).output(z.object({ keptCompanyLocalId: z.uuid() })),
  remove: oc.input(CompanyIdsInput).output(CompanyRemoveResult),
  share: oc.input(CompanyShareInput).output(CompanyShareResult),
  duplicates: oc.input(NoInput).output(z.array(CompanyDuplicatePair)),
  create: oc.input(CompanyCreateInput).output(CompanyCreateResult),
};
