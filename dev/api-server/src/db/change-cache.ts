import type { Db } from "./db";
import { statement } from "./statements";

// Answers that are costly to work out and the same until what they depend on changes
// (a scope's map, the session behind a token, a user's search suggestions). An answer depends on
// the whole database (any change moves its version: the connection's own writes count up
// total_changes(), commits of other connections or processes count up data_version), on one
// topic, whose version triggers count up only when its tables change, so that other writes leave
// it kept, or on a version its caller works out per answer (kept apart, see whileVersion).

const MAX_ENTRIES = 500;

/** Sessions change only when a session is renewed or ended or its user changes. */
const TOPIC_TABLES = { sessions: ["auth_session", "auth_user"] } as const;

export type Topic = keyof typeof TOPIC_TABLES;
export type Depends = "database" | Topic;

interface Kept {
  version: string;
  entries: Map<string, unknown>;
}

const kept = new WeakMap<Db, Map<Depends, Kept>>();

/**
 * Counts a topic's version up whenever a row of its tables changes or goes, from any connection.
 * New rows need no count: only answers found are kept, and a new row changes none of them.
 */
export function watchTopic(db: Db, topic: Topic): void {
  db.exec("CREATE TABLE IF NOT EXISTS change_topic (topic TEXT PRIMARY KEY, version INTEGER NOT NULL)");
  for (const table of TOPIC_TABLES[topic]) {
    for (const event of ["UPDATE", "DELETE"]) {
      db.exec(`CREATE TRIGGER IF NOT EXISTS ${table}_${event.toLowerCase()}_moves_${topic}
        AFTER ${event} ON ${table} BEGIN
          INSERT INTO change_topic (topic, version) VALUES ('${topic}', 1)
            ON CONFLICT (topic) DO UPDATE SET version = version + 1;
        END`);
    }
  }
}

/** The version of what an answer depends on now; answers worked out from this state are kept under it. */
export function dataVersion(db: Db, depends: Depends = "database"): string {
  if (depends !== "database") {
    const row = statement(db, "SELECT version FROM change_topic WHERE topic = ?").get(depends) as
      { version: number } | undefined;
    return String(row?.version ?? 0);
  }
  const v = statement(
    db,
    "SELECT total_changes() AS own, (SELECT data_version FROM pragma_data_version) AS other",
  ).get() as { own: number; other: number };
  return `${v.own}:${v.other}`;
}

function entriesAt(db: Db, depends: Depends, version: string): Map<string, unknown> {
  let caches = kept.get(db);
  if (!caches) kept.set(db, (caches = new Map()));
  let cache = caches.get(depends);
  if (!cache || cache.version !== version) {
    cache = { version, entries: new Map() };
    caches.set(depends, cache);
  }
  return cache.entries;
}

/** The answer kept under `key` if what it depends on has not changed since it was worked out. */
export function keptAnswer<T>(db: Db, key: string, depends: Depends = "database"): T | undefined {
  return entriesAt(db, depends, dataVersion(db, depends)).get(key) as T | undefined;
}

/**
 * Keeps an answer worked out at `version`; one that raced with a change (the version moved on
 * meanwhile) is not kept.
 */
export function keepAnswer(db: Db, version: string, key: string, value: unknown, depends: Depends = "database"): void {
  if (dataVersion(db, depends) !== version) return;
  const entries = entriesAt(db, depends, version);
  if (entries.size >= MAX_ENTRIES) entries.delete(entries.keys().next().value!);
  entries.set(key, value);
}

/** The answer kept under `key` while the database is unchanged, else `work()`'s (then kept). */
export function untilChanged<T>(db: Db, key: string, work: () => T): T {
  const version = dataVersion(db);
  const found = entriesAt(db, "database", version).get(key);
  if (found !== undefined) return found as T;
  const value = work();
  keepAnswer(db, version, key, value);
  return value;
}

const versioned = new WeakMap<Db, Map<string, { version: string; value: unknown }>>();

/**
 * The answer kept under `key` while `version()` answers what it did when the answer was worked
 * out, else `work()`'s (then kept, unless the version moved meanwhile). For answers whose version
 * is their own, such as a user's suggestions by the versions of the user's accounts: a write
 * elsewhere leaves them kept.
 */
export function whileVersion<T>(db: Db, key: string, version: () => string, work: () => T): T {
  let entries = versioned.get(db);
  if (!entries) versioned.set(db, (entries = new Map()));
  const now = version();
  const found = entries.get(key);
  if (found?.version === now) return found.value as T;
  const value = work();
  if (version() === now) {
    entries.delete(key);
    if (entries.size >= MAX_ENTRIES) entries.delete(entries.keys().next().value!);
    entries.set(key, { version: now, value });
  }
  return value;
}
