import { oc } from "@orpc/contract";
import { z } from "zod";
import { Empty } from "./common";
import { ListIdInput, ListRefInput, ListView, ViewCreateInput, ViewUpdateInput } from "../lists";

export const viewsProcedures = {
  list: oc.input(ListRefInput).output(z.array(ListView)),
  create: oc.input(ViewCreateInput).output(z.object({ id: z.uuid(), name: z.string() })),
  update: oc.input(ViewUpdateInput).output(Empty),
  remove: oc.input(ListIdInput).output(Empty),
};
