import { heuteOverview } from "../heute/heute";
import { countPeople, listPeople } from "../people/people";
import { searchSuggest } from "../search/search";

// The heavy reads of the network screens. They touch the database only through the connection
// they are given and take plain data, so a reader thread with its own connection can serve them.
export const READS = {
  countPeople,
  listPeople,
  searchSuggest,
  heuteOverview,
};

export type ReadName = keyof typeof READS;
type Tail<T> = T extends (db: never, ...rest: infer R) => unknown ? R : never;
export type ReadArgs<N extends ReadName> = Tail<(typeof READS)[N]>;
export type ReadResult<N extends ReadName> = ReturnType<(typeof READS)[N]>;
