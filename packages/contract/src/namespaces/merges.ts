import { oc } from "@orpc/contract";
import { z } from "zod";
import { Count, NoInput } from "./common";
import { MergeCandidate, MergeDecideInput } from "../maintenance";
import { MergeDirectInput } from "../network";

export const mergesProcedures = {
  total: oc.input(NoInput).output(Count),
  mergeDirect: oc.input(MergeDirectInput).output(z.object({ keptPersonId: z.uuid() })),
  list: oc.input(NoInput).output(z.array(MergeCandidate)),
  decide: oc.input(MergeDecideInput).output(z.object({})),
};
