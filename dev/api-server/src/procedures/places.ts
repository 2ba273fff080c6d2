import type { Db } from "../db";
import { likePattern, likePrefix } from "./like";

/** Places whose name starts with the text first, then those that merely contain it. */
export function autocompletePlaces(db: Db, q: string, limit: number) {
  return db
    .prepare(
      `SELECT id, label FROM place WHERE label LIKE @pattern ESCAPE '\\'
       ORDER BY label LIKE @prefix ESCAPE '\\' DESC, label LIMIT @limit`,
    )
    .all({ pattern: likePattern(q), prefix: likePrefix(q), limit }) as {
    id: string;
    label: string;
  }[];
}
