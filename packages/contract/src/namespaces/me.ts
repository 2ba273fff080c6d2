import { oc } from "@orpc/contract";
import { z } from "zod";
import { ClaimSuggestion, MeClaimInput, MeClaimResult, MeIdentity } from "../person";
import { TeamRelation, TeamRelationsInput } from "../person-activity";

export const meProcedures = {
  identity: oc.input(z.object({}).optional()).output(MeIdentity),
  claimSuggestions: oc.input(z.object({}).optional()).output(z.array(ClaimSuggestion)),
  claim: oc.input(MeClaimInput).output(MeClaimResult),
  teamRelations: oc.input(TeamRelationsInput).output(z.array(TeamRelation)),
};
