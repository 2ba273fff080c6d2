// Tables of the LinkedIn sync: the task queue the desktop program leases from, the observation
// records it hands back, the staging rows built from them, and the photos it uploads.
export const LINKEDIN_SYNC_MIGRATION = `
  CREATE TABLE sync_task (
    id TEXT PRIMARY KEY,
    connected_account_id TEXT NOT NULL REFERENCES connected_account(id) ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('connections_page', 'enrich_profile', 'download_photo', 'fetch_contact_info')),
    payload_json TEXT NOT NULL DEFAULT '{}',
    status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'leased', 'done', 'failed', 'cancelled')),
    -- Higher runs first: the connection list before profiles, profiles before contact details and photos.
    priority INTEGER NOT NULL DEFAULT 0,
    -- One open task per key, so a repeated page or profile is not queued twice.
    dedupe_key TEXT NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0,
    lease_owner TEXT,
    lease_expires_at INTEGER,
    not_before INTEGER NOT NULL,
    error_code TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
  );
  CREATE INDEX sync_task_queue ON sync_task(connected_account_id, status, priority DESC, created_at);
  CREATE UNIQUE INDEX sync_task_open ON sync_task(connected_account_id, dedupe_key)
    WHERE status IN ('pending', 'leased');

  -- What one sync saw of one external record, as it saw it.
  CREATE TABLE external_observation (
    id TEXT PRIMARY KEY,
    connected_account_id TEXT NOT NULL REFERENCES connected_account(id) ON DELETE CASCADE,
    provider TEXT NOT NULL,
    external_id TEXT NOT NULL,
    record_kind TEXT NOT NULL CHECK (record_kind IN ('connection', 'profile', 'contact')),
    display_name TEXT,
    headline TEXT,
    email TEXT,
    phone TEXT,
    picture_url TEXT,
    vanity_name TEXT,
    experience_json TEXT,
    content_hash TEXT NOT NULL,
    task_id TEXT,
    observed_at INTEGER NOT NULL
  );
  CREATE INDEX external_observation_record ON external_observation(connected_account_id, external_id, observed_at);

  -- One row per LinkedIn connection of an account: the latest view, and where it is linked.
  CREATE TABLE linkedin_staging (
    id TEXT PRIMARY KEY,
    connected_account_id TEXT NOT NULL REFERENCES connected_account(id) ON DELETE CASCADE,
    external_id TEXT NOT NULL,
    vanity_name TEXT,
    display_name TEXT,
    headline TEXT,
    picture_url TEXT,
    email TEXT,
    phone TEXT,
    experience_json TEXT,
    match_status TEXT NOT NULL DEFAULT 'new' CHECK (match_status IN ('new', 'linked', 'review')),
    person_id TEXT REFERENCES person(id) ON DELETE SET NULL,
    picture_storage_url TEXT,
    discovered_at INTEGER NOT NULL,
    enriched_at INTEGER,
    updated_at INTEGER NOT NULL,
    UNIQUE (connected_account_id, external_id)
  );

  CREATE TABLE linkedin_photo (
    id TEXT PRIMARY KEY,
    connected_account_id TEXT NOT NULL REFERENCES connected_account(id) ON DELETE CASCADE,
    staging_id TEXT NOT NULL REFERENCES linkedin_staging(id) ON DELETE CASCADE,
    content_type TEXT NOT NULL,
    bytes BLOB NOT NULL,
    created_at INTEGER NOT NULL
  );
`;
