import type Database from "better-sqlite3";
import type { Db } from "./db";

const kept = new WeakMap<Db, Map<string, Database.Statement>>();

/**
 * A statement prepared once per connection, for the queries every request runs (preparing costs
 * more than running them). Only for statements used as they are: pluck() or raw() would change
 * them for every other caller.
 */
export function statement(db: Db, sql: string): Database.Statement {
  let statements = kept.get(db);
  if (!statements) kept.set(db, (statements = new Map()));
  let found = statements.get(sql);
  if (!found) statements.set(sql, (found = db.prepare(sql)));
  return found;
}
