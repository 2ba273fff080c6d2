import { listCompanies } from "../companies/companies";
import { heuteOverview } from "../heute/heute";
import { getList } from "../lists/list-members";
import { previewListRule } from "../lists/lists";
import { countPeople, listPeople } from "../people/people";
import { mapMarkers } from "../places/places";
import { searchSuggest } from "../search/search";

// The heavy reads of the network, company, list and map screens. They touch the database only
// through the connection they are given and take plain data, so a reader thread with its own
// connection can serve them.
export const READS = {
  countPeople,
  listPeople,
  searchSuggest,
  heuteOverview,
  listCompanies,
  getList,
  previewListRule,
  mapMarkers,
};

export type ReadName = keyof typeof READS;
type Tail<T> = T extends (db: never, ...rest: infer R) => unknown ? R : never;
export type ReadArgs<N extends ReadName> = Tail<(typeof READS)[N]>;
export type ReadResult<N extends ReadName> = ReturnType<(typeof READS)[N]>;
