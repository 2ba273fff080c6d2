import { oc } from "@orpc/contract";
import { z } from "zod";
import { Count } from "./common";
import {
  CompanyIdInput,
  LegalOrganisationEnrichInput,
  LegalOrganisationListEntry,
  LegalOrganisationMergeInput,
  LegalOrganisationProfile,
  LegalOrganisationSuggestInput,
  LegalOrganisationSuggestion,
  LegalOrganisationsListInput,
} from "../companies";
import { LegalOrganisationsTotalInput } from "../companies";

export const legalOrganisationsProcedures = {
  total: oc.input(LegalOrganisationsTotalInput).output(Count),
  list: oc.input(LegalOrganisationsListInput).output(z.array(LegalOrganisationListEntry)),
  get: oc.input(CompanyIdInput).output(LegalOrganisationProfile),
  suggest: oc.input(LegalOrganisationSuggestInput).output(z.array(LegalOrganisationSuggestion)),
  enrich: oc.input(LegalOrganisationEnrichInput).output(z.object({})),
  mergeDirect: oc.input(LegalOrganisationMergeInput).output(z.object({ keptLegalOrganisationId: z.uuid() })),
};
