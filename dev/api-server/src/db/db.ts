import fs from "node:fs";
import path from "node:path";
import { randomBytes } from "node:crypto";
import Database from "better-sqlite3";
import { NETWORK_MIGRATION } from "../people/network-schema";
import { LINKEDIN_SYNC_MIGRATION } from "../linkedin/linkedin-schema";
import { BIRTHDAY_INDEX_MIGRATION, SPEED_MIGRATION } from "./speed-schema";
import { CONTACT_STORE_MIGRATION } from "../people/contact-store-schema";
import { COMPANIES_MIGRATION, COMPANY_STAFF_MIGRATION } from "../companies/companies-schema";
import { LISTS_MIGRATION } from "../lists/lists-schema";
import { PERSON_PROFILE_MIGRATION } from "../people/person-schema";
import {
  NETWORK_ROWS_CLAIM_MIGRATION,
  NETWORK_ROWS_HOLD_MIGRATION,
  NETWORK_ROWS_MIGRATION,
} from "../people/network-rows";
import { PERSON_ACTIVITY_MIGRATION } from "../people/person-activity-schema";
import { SUGGEST_COUNTS_MIGRATION } from "../search/suggest-counts";
import { SUGGEST_VERSION_MIGRATION } from "../search/suggest-versions";
import { PERSON_SEARCH_MIGRATION } from "../people/person-search";
import { IDENTITY_MIGRATION } from "../identity/identity-schema";
import { mailboxKey, phoneKey } from "../identity/keys";
import { CONNECTION_CONTACTS_MIGRATION } from "../connections/connections-schema";
import { composed, TEXT_FORM_MIGRATION } from "./text-form";
import { RULE_INPUTS_MIGRATION } from "../lists/rule-inputs";

export type Db = Database.Database;

// Each entry moves the schema one version up; applied in order inside one transaction each.
// The auth server's own tables (auth_*) are created by its migrator, see auth.ts.
const MIGRATIONS: string[] = [
  `
  CREATE TABLE server_secret (
    name TEXT PRIMARY KEY,
    value TEXT NOT NULL
  );

  -- Workspaces: every user has a personal account; teams are shared accounts.
  CREATE TABLE account (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('personal', 'team')),
    created_by TEXT NOT NULL,
    created_at INTEGER NOT NULL
  );
  CREATE TABLE account_member (
    account_id TEXT NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    user_id TEXT NOT NULL,
    role TEXT NOT NULL CHECK (role IN ('owner', 'member')),
    joined_at INTEGER NOT NULL,
    PRIMARY KEY (account_id, user_id)
  );
  CREATE INDEX account_member_user ON account_member(user_id);

  CREATE TABLE invitation (
    id TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    token TEXT NOT NULL UNIQUE,
    email TEXT,
    role TEXT NOT NULL CHECK (role IN ('owner', 'member')),
    created_by TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL,
    used_at INTEGER,
    used_by TEXT,
    revoked_at INTEGER
  );

  CREATE TABLE legal_organisation (
    id TEXT PRIMARY KEY,
    home_account_id TEXT NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    legal_name TEXT,
    legal_form TEXT,
    status TEXT NOT NULL DEFAULT 'active',
    record_status TEXT NOT NULL DEFAULT 'provisional' CHECK (record_status IN ('provisional', 'verified')),
    register_court TEXT,
    register_number TEXT,
    seat_street TEXT,
    seat_city TEXT,
    seat_country TEXT,
    jurisdiction_country TEXT,
    incorporation_date TEXT,
    share_capital_amount REAL,
    share_capital_currency TEXT,
    source TEXT,
    created_at INTEGER NOT NULL,
    deleted_at INTEGER
  );

  CREATE TABLE company (
    id TEXT PRIMARY KEY,
    home_account_id TEXT NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    description TEXT,
    website TEXT,
    domain TEXT,
    logo_url TEXT,
    hq_city TEXT,
    hq_country TEXT,
    founded_year INTEGER,
    legal_org_id TEXT REFERENCES legal_organisation(id) ON DELETE SET NULL,
    origin TEXT NOT NULL DEFAULT 'manual',
    created_at INTEGER NOT NULL,
    deleted_at INTEGER
  );
  CREATE INDEX company_home ON company(home_account_id);
  CREATE UNIQUE INDEX company_domain ON company(home_account_id, domain) WHERE domain IS NOT NULL AND deleted_at IS NULL;

  CREATE TABLE person (
    id TEXT PRIMARY KEY,
    home_account_id TEXT NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    display_name TEXT NOT NULL,
    image_url TEXT,
    location TEXT,
    birthday TEXT,
    met_note TEXT,
    introduced_by TEXT,
    linkedin_url TEXT,
    origin TEXT NOT NULL DEFAULT 'manual',
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER
  );
  CREATE INDEX person_home ON person(home_account_id);

  CREATE TABLE person_email (
    id TEXT PRIMARY KEY,
    person_id TEXT NOT NULL REFERENCES person(id) ON DELETE CASCADE,
    email TEXT NOT NULL,
    is_primary INTEGER NOT NULL DEFAULT 0
  );
  CREATE INDEX person_email_person ON person_email(person_id);
  CREATE UNIQUE INDEX person_email_one_primary ON person_email(person_id) WHERE is_primary = 1;

  CREATE TABLE person_phone (
    id TEXT PRIMARY KEY,
    person_id TEXT NOT NULL REFERENCES person(id) ON DELETE CASCADE,
    phone TEXT NOT NULL,
    type TEXT
  );
  CREATE INDEX person_phone_person ON person_phone(person_id);

  -- Employment stations: a person's roles at companies over time.
  CREATE TABLE employment (
    id TEXT PRIMARY KEY,
    person_id TEXT NOT NULL REFERENCES person(id) ON DELETE CASCADE,
    company_id TEXT NOT NULL REFERENCES company(id) ON DELETE CASCADE,
    title TEXT,
    started_on TEXT,
    ended_on TEXT,
    is_current INTEGER NOT NULL DEFAULT 1
  );
  CREATE INDEX employment_person ON employment(person_id);
  CREATE INDEX employment_company ON employment(company_id);

  CREATE TABLE tag (
    id TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    color TEXT NOT NULL,
    UNIQUE (account_id, name)
  );
  CREATE TABLE person_tag (
    person_id TEXT NOT NULL REFERENCES person(id) ON DELETE CASCADE,
    tag_id TEXT NOT NULL REFERENCES tag(id) ON DELETE CASCADE,
    PRIMARY KEY (person_id, tag_id)
  );

  -- How well one user knows one person (0..100), kept per user so the team sees who knows whom.
  CREATE TABLE relationship (
    person_id TEXT NOT NULL REFERENCES person(id) ON DELETE CASCADE,
    user_id TEXT NOT NULL,
    score INTEGER CHECK (score BETWEEN 0 AND 100),
    PRIMARY KEY (person_id, user_id)
  );

  CREATE TABLE interaction (
    id TEXT PRIMARY KEY,
    person_id TEXT NOT NULL REFERENCES person(id) ON DELETE CASCADE,
    user_id TEXT NOT NULL,
    kind TEXT NOT NULL,
    direction TEXT,
    subject TEXT,
    occurred_at INTEGER NOT NULL
  );
  CREATE INDEX interaction_person ON interaction(person_id, occurred_at);

  -- Records shared from their home account into a team account.
  CREATE TABLE record_share (
    subject_type TEXT NOT NULL CHECK (subject_type IN ('person', 'company', 'legal_organisation', 'list')),
    subject_id TEXT NOT NULL,
    account_id TEXT NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    shared_by TEXT NOT NULL,
    shared_at INTEGER NOT NULL,
    PRIMARY KEY (subject_type, subject_id, account_id)
  );
  CREATE INDEX record_share_account ON record_share(account_id, subject_type);

  CREATE TABLE list (
    id TEXT PRIMARY KEY,
    home_account_id TEXT NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    owner_user_id TEXT NOT NULL,
    name TEXT NOT NULL,
    description TEXT,
    subject_type TEXT NOT NULL CHECK (subject_type IN ('person', 'company')),
    kind TEXT NOT NULL CHECK (kind IN ('static', 'dynamic')),
    rule_json TEXT,
    team_visible INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER
  );
  CREATE TABLE list_member (
    list_id TEXT NOT NULL REFERENCES list(id) ON DELETE CASCADE,
    subject_id TEXT NOT NULL,
    added_at INTEGER NOT NULL,
    PRIMARY KEY (list_id, subject_id)
  );
  CREATE TABLE list_pin (
    list_id TEXT NOT NULL REFERENCES list(id) ON DELETE CASCADE,
    user_id TEXT NOT NULL,
    position INTEGER NOT NULL,
    PRIMARY KEY (list_id, user_id)
  );

  -- Suggested duplicate people, decided by a user.
  CREATE TABLE merge_candidate (
    id TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    person_a_id TEXT NOT NULL REFERENCES person(id) ON DELETE CASCADE,
    person_b_id TEXT NOT NULL REFERENCES person(id) ON DELETE CASCADE,
    score REAL NOT NULL,
    reason TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'merged', 'rejected')),
    decided_at INTEGER
  );

  CREATE TABLE connected_account (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    provider TEXT NOT NULL CHECK (provider IN ('google', 'microsoft', 'imap', 'whatsapp', 'linkedin')),
    email TEXT,
    purpose TEXT NOT NULL DEFAULT 'work' CHECK (purpose IN ('work', 'private')),
    team_visible INTEGER NOT NULL DEFAULT 0,
    target_account_id TEXT REFERENCES account(id) ON DELETE SET NULL,
    auto_share_contacts INTEGER NOT NULL DEFAULT 0,
    scopes_json TEXT NOT NULL DEFAULT '[]',
    status TEXT NOT NULL CHECK (status IN ('pending', 'active', 'revoked', 'error')),
    external_account_id TEXT,
    settings_json TEXT NOT NULL DEFAULT '{}',
    -- Agent tokens are kept only as SHA-256 hashes.
    agent_token_hash TEXT UNIQUE,
    connected_at INTEGER NOT NULL,
    last_full_sync_at INTEGER,
    last_seen_at INTEGER
  );
  CREATE INDEX connected_account_user ON connected_account(user_id);

  CREATE TABLE sync_progress (
    connected_account_id TEXT NOT NULL REFERENCES connected_account(id) ON DELETE CASCADE,
    resource TEXT NOT NULL,
    processed INTEGER NOT NULL DEFAULT 0,
    total INTEGER,
    blocked_reason TEXT,
    blocked_until INTEGER,
    finished_at INTEGER,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (connected_account_id, resource)
  );

  -- One-time codes of the desktop sign-in, kept only as SHA-256 hashes.
  CREATE TABLE desktop_auth_code (
    code_hash TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL,
    used_at INTEGER
  );
  `,
  NETWORK_MIGRATION,
  LINKEDIN_SYNC_MIGRATION,
  SPEED_MIGRATION,
  CONTACT_STORE_MIGRATION,
  COMPANIES_MIGRATION,
  LISTS_MIGRATION,
  PERSON_PROFILE_MIGRATION,
  NETWORK_ROWS_MIGRATION,
  BIRTHDAY_INDEX_MIGRATION,
  PERSON_ACTIVITY_MIGRATION,
  NETWORK_ROWS_HOLD_MIGRATION,
  SUGGEST_COUNTS_MIGRATION,
  PERSON_SEARCH_MIGRATION,
  IDENTITY_MIGRATION,
  NETWORK_ROWS_CLAIM_MIGRATION,
  CONNECTION_CONTACTS_MIGRATION,
  COMPANY_STAFF_MIGRATION,
  TEXT_FORM_MIGRATION,
  SUGGEST_VERSION_MIGRATION,
  RULE_INPUTS_MIGRATION,
];

/** The sort key of a name: SQLite's NOCASE folds ASCII only, so "Özdemir" sorts near "Otto". */
export function nameKey(name: unknown): string {
  return String(name ?? "")
    .normalize("NFD")
    .replace(/\p{Diacritic}/gu, "")
    .replace(/ß/g, "ss")
    .toLowerCase();
}

export function openDatabase(dbPath: string): Db {
  if (dbPath !== ":memory:") {
    fs.mkdirSync(path.dirname(dbPath), { recursive: true, mode: 0o700 });
    if (!fs.existsSync(dbPath)) fs.writeFileSync(dbPath, "", { mode: 0o600 });
  }
  const db = new Database(dbPath);
  db.pragma("journal_mode = WAL");
  db.pragma("foreign_keys = ON");
  db.pragma("busy_timeout = 5000");
  db.pragma("temp_store = MEMORY");
  // Kept sort keys are computed by triggers, which need the function on every connection.
  db.function("pylo_name_key", { deterministic: true }, nameKey);
  // Two spellings of one mailbox, or of one number, compare equal under these keys.
  db.function("pylo_email_key", { deterministic: true }, (email: unknown) => mailboxKey(String(email ?? "")));
  db.function("pylo_phone_key", { deterministic: true }, (phone: unknown) => phoneKey(String(phone ?? "")));
  db.function("pylo_nfc", { deterministic: true }, (text: unknown) =>
    typeof text === "string" ? composed(text) : text,
  );
  return db;
}

/** Brings the schema up to date; returns the number of migrations applied. */
export function migrate(db: Db): number {
  const current = db.pragma("user_version", { simple: true }) as number;
  if (current > MIGRATIONS.length) {
    throw new Error(`database schema version ${current} is newer than this server (${MIGRATIONS.length})`);
  }
  for (let v = current; v < MIGRATIONS.length; v++) {
    db.transaction(() => {
      db.exec(MIGRATIONS[v]!);
      db.pragma(`user_version = ${v + 1}`);
    })();
  }
  return MIGRATIONS.length - current;
}

/**
 * Takes the query planner's statistics again for the tables that grew or shrank a lot since they
 * were last taken (migrations take them on an empty database). Quick: SQLite samples large
 * tables, and a table that hardly changed is left alone. Connections open already keep the
 * statistics they loaded, so this runs before the reader threads start.
 */
export function refreshPlannerStatistics(db: Db): void {
  db.pragma("optimize = 0x10002");
}

/** A secret kept in the database, created on first use (the file is readable by its owner only). */
export function serverSecret(db: Db, name: string): string {
  const row = db.prepare("SELECT value FROM server_secret WHERE name = ?").get(name) as { value: string } | undefined;
  if (row) return row.value;
  const value = randomBytes(32).toString("base64url");
  db.prepare("INSERT OR IGNORE INTO server_secret (name, value) VALUES (?, ?)").run(name, value);
  return (db.prepare("SELECT value FROM server_secret WHERE name = ?").get(name) as { value: string }).value;
}
