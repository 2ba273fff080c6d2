import { oc } from "@orpc/contract";
import { z } from "zod";
import { Empty } from "./common";
import { TagManyInput } from "../network";
import { TagAssignInput, TagEntry, TagUnassignInput } from "../person";

export const tagsProcedures = {
  assignMany: oc.input(TagManyInput).output(z.object({ name: z.string(), assigned: z.number().int().min(0) })),
  unassignMany: oc.input(TagManyInput).output(z.object({ removed: z.number().int().min(0) })),
  list: oc.input(z.object({}).optional()).output(z.array(TagEntry)),
  assign: oc.input(TagAssignInput).output(Empty),
  unassign: oc.input(TagUnassignInput).output(Empty),
};
