// Tables of the list workspace: saved views, pipeline stages, custom attributes and their
// values, and when a Smart List's members were last worked out from its rule.
export const LISTS_MIGRATION = `
  ALTER TABLE list ADD COLUMN materialized_at INTEGER;
  CREATE INDEX list_member_list ON list_member(list_id, added_at);
  -- A list's page checks each member's visibility and sorts by name without reading the rows.
  CREATE INDEX person_list_cover ON person(id, home_account_id, deleted_at, display_name);
  CREATE INDEX company_list_cover ON company(id, home_account_id, deleted_at, name);

  CREATE TABLE list_view (
    id TEXT PRIMARY KEY,
    list_id TEXT NOT NULL REFERENCES list(id) ON DELETE CASCADE,
    owner_user_id TEXT NOT NULL,
    name TEXT NOT NULL,
    default_layout TEXT NOT NULL CHECK (default_layout IN ('table', 'board')),
    layout_json TEXT,
    extra_filter_json TEXT,
    sort_json TEXT,
    team_visible INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
  );
  CREATE INDEX list_view_list ON list_view(list_id, created_at);

  CREATE TABLE list_stage (
    id TEXT PRIMARY KEY,
    list_id TEXT NOT NULL REFERENCES list(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    position INTEGER NOT NULL,
    created_at INTEGER NOT NULL
  );
  CREATE INDEX list_stage_list ON list_stage(list_id, position);
  CREATE TABLE list_stage_assignment (
    list_id TEXT NOT NULL REFERENCES list(id) ON DELETE CASCADE,
    subject_id TEXT NOT NULL,
    stage_id TEXT NOT NULL REFERENCES list_stage(id) ON DELETE CASCADE,
    entered_at INTEGER NOT NULL,
    PRIMARY KEY (list_id, subject_id)
  );

  -- Attributes of people or companies: everywhere (scope 'record') or in one list only.
  CREATE TABLE custom_field (
    id TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    subject_type TEXT NOT NULL CHECK (subject_type IN ('person', 'company')),
    scope TEXT NOT NULL CHECK (scope IN ('record', 'list')),
    list_id TEXT REFERENCES list(id) ON DELETE CASCADE,
    key TEXT NOT NULL,
    label TEXT NOT NULL,
    data_type TEXT NOT NULL CHECK (data_type IN ('text', 'number', 'date', 'select', 'multi_select', 'status')),
    options_json TEXT NOT NULL DEFAULT '[]',
    created_by TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    archived_at INTEGER
  );
  CREATE INDEX custom_field_account ON custom_field(account_id, subject_type);
  -- list_id is '' for values of record-scoped attributes; multi_select values are JSON arrays.
  CREATE TABLE custom_field_value (
    field_id TEXT NOT NULL REFERENCES custom_field(id) ON DELETE CASCADE,
    subject_id TEXT NOT NULL,
    list_id TEXT NOT NULL DEFAULT '',
    value,
    updated_by TEXT NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (field_id, subject_id, list_id)
  );
  CREATE INDEX custom_field_value_subject ON custom_field_value(subject_id);
`;
