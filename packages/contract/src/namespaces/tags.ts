import { oc } from "@orpc/contract";
import { z } from "zod";
import { Empty } from "./common";
import { TagAssignManyResult, TagManyInput, TagUnassignManyResult } from "../network";
import { TagAssignInput, TagEntry, TagUnassignInput } from "../person";

export const tagsProcedures = {
  assignMany: oc.input(TagManyInput).output(TagAssignManyResult),
  unassignMany: oc.input(TagManyInput).output(TagUnassignManyResult),
  list: oc.input(z.object({}).optional()).output(z.array(TagEntry)),
  assign: oc.input(TagAssignInput).output(Empty),
  unassign: oc.input(TagUnassignInput).output(Empty),
};
