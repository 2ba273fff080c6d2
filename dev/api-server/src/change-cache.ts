import type { Db } from "./db";

// Answers that are costly to work out and the same until the data changes (suggestions drawn
// from the whole network). Any change moves the database's version on: the connection's own writes
// count up total_changes(), commits of other connections or processes count up data_version.

const MAX_ENTRIES = 200;

interface Kept {
  version: string;
  entries: Map<string, unknown>;
}

const kept = new WeakMap<Db, Kept>();

function versionOf(db: Db): string {
  const v = db
    .prepare("SELECT total_changes() AS own, (SELECT data_version FROM pragma_data_version) AS other")
    .get() as { own: number; other: number };
  return `${v.own}:${v.other}`;
}

/** The answer kept under `key` while the database is unchanged, else `work()`'s (then kept). */
export function untilChanged<T>(db: Db, key: string, work: () => T): T {
  const version = versionOf(db);
  let cache = kept.get(db);
  if (!cache || cache.version !== version) {
    cache = { version, entries: new Map() };
    kept.set(db, cache);
  }
  if (cache.entries.has(key)) return cache.entries.get(key) as T;
  const value = work();
  if (cache.entries.size >= MAX_ENTRIES) cache.entries.delete(cache.entries.keys().next().value!);
  cache.entries.set(key, value);
  return value;
}
