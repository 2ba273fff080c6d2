import { oc } from "@orpc/contract";
import { NoInput } from "./common";
import { SearchSuggestions } from "../search";

export const searchProcedures = {
  suggest: oc.input(NoInput).output(SearchSuggestions),
};
