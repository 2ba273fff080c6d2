import { oc } from "@orpc/contract";
import { HeuteOverview, HeuteOverviewInput } from "../today";

export const heuteProcedures = {
  overview: oc.input(HeuteOverviewInput).output(HeuteOverview),
};
