// Deleted contacts kept from coming back, per-user switches, and the WhatsApp identities and
// messages the sync agent delivers.
export const CONTACT_STORE_MIGRATION = `
  -- A contact the user deleted; syncs skip whatever matches one of its keys until it is restored.
  CREATE TABLE person_suppression (
    id TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES account(id) ON DELETE CASCADE,
    person_id TEXT REFERENCES person(id) ON DELETE SET NULL,
    source_id TEXT NOT NULL,
    display_name TEXT,
    email TEXT,
    -- "email:<address>" and "phone:<+digits>" of the deleted card
    keys_json TEXT NOT NULL DEFAULT '[]',
    decided_by TEXT NOT NULL,
    decided_at INTEGER NOT NULL
  );
  CREATE INDEX person_suppression_account ON person_suppression(account_id, decided_at);

  CREATE TABLE user_setting (
    user_id TEXT NOT NULL,
    name TEXT NOT NULL,
    value TEXT NOT NULL,
    PRIMARY KEY (user_id, name)
  );

  -- A WhatsApp chat partner as one connection knows them, and the person they belong to.
  CREATE TABLE whatsapp_identity (
    id TEXT PRIMARY KEY,
    connected_account_id TEXT NOT NULL REFERENCES connected_account(id) ON DELETE CASCADE,
    jid TEXT NOT NULL,
    phone_e164 TEXT,
    display_name TEXT,
    person_id TEXT REFERENCES person(id) ON DELETE SET NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    UNIQUE (connected_account_id, jid)
  );
  CREATE INDEX whatsapp_identity_person ON whatsapp_identity(person_id);

  CREATE TABLE whatsapp_message (
    id TEXT PRIMARY KEY,
    connected_account_id TEXT NOT NULL REFERENCES connected_account(id) ON DELETE CASCADE,
    identity_id TEXT NOT NULL REFERENCES whatsapp_identity(id) ON DELETE CASCADE,
    external_id TEXT NOT NULL,
    chat_id TEXT NOT NULL,
    direction TEXT NOT NULL CHECK (direction IN ('inbound', 'outbound')),
    kind TEXT NOT NULL,
    text TEXT,
    occurred_at INTEGER NOT NULL,
    UNIQUE (connected_account_id, external_id)
  );
  CREATE INDEX whatsapp_message_account ON whatsapp_message(connected_account_id, occurred_at);
  CREATE INDEX whatsapp_message_identity ON whatsapp_message(identity_id);
`;
