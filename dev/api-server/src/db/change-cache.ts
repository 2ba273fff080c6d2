import type { Db } from "./db";
import { statement } from "./statements";

// Answers that are costly to work out and the same until the data changes (suggestions drawn
// from the whole network, the session behind a token). Any change moves the database's version
// on: the connection's own writes count up total_changes(), commits of other connections or
// processes count up data_version.

const MAX_ENTRIES = 500;

interface Kept {
  version: string;
  entries: Map<string, unknown>;
}

const kept = new WeakMap<Db, Kept>();

/** The database's version now; answers worked out from this state are kept under it. */
export function dataVersion(db: Db): string {
  const v = statement(
    db,
    "SELECT total_changes() AS own, (SELECT data_version FROM pragma_data_version) AS other",
  ).get() as { own: number; other: number };
  return `${v.own}:${v.other}`;
}

function entriesAt(db: Db, version: string): Map<string, unknown> {
  let cache = kept.get(db);
  if (!cache || cache.version !== version) {
    cache = { version, entries: new Map() };
    kept.set(db, cache);
  }
  return cache.entries;
}

/** The answer kept under `key` if the database has not changed since it was worked out. */
export function keptAnswer<T>(db: Db, key: string): T | undefined {
  return entriesAt(db, dataVersion(db)).get(key) as T | undefined;
}

/**
 * Keeps an answer worked out at `version`; one that raced with a change (the version moved on
 * meanwhile) is not kept.
 */
export function keepAnswer(db: Db, version: string, key: string, value: unknown): void {
  if (dataVersion(db) !== version) return;
  const entries = entriesAt(db, version);
  if (entries.size >= MAX_ENTRIES) entries.delete(entries.keys().next().value!);
  entries.set(key, value);
}

/** The answer kept under `key` while the database is unchanged, else `work()`'s (then kept). */
export function untilChanged<T>(db: Db, key: string, work: () => T): T {
  const version = dataVersion(db);
  const found = entriesAt(db, version).get(key);
  if (found !== undefined) return found as T;
  const value = work();
  keepAnswer(db, version, key, value);
  return value;
}
