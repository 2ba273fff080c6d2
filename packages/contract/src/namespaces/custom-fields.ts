import { oc } from "@orpc/contract";
import { z } from "zod";
import { Empty } from "./common";
import {
  ArchiveImpact,
  CustomFieldEntry,
  CustomFieldIdInput,
  CustomFieldsListInput,
  SetValueManyInput,
} from "../lists";
import { CustomFieldCreateInput, CustomFieldSetValueInput } from "../person";

export const customFieldsProcedures = {
  list: oc.input(CustomFieldsListInput).output(z.array(CustomFieldEntry)),
  setValueMany: oc.input(SetValueManyInput).output(z.object({ updated: z.number().int().min(0) })),
  create: oc.input(CustomFieldCreateInput).output(z.object({ id: z.uuid(), label: z.string() })),
  setValue: oc.input(CustomFieldSetValueInput).output(Empty),
  archive: oc.input(CustomFieldIdInput).output(Empty),
  archiveImpact: oc.input(CustomFieldIdInput).output(ArchiveImpact),
};
