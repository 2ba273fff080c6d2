// Indexes and kept sort keys for the large-network reads: the people list's sorts and filters,
// the today screen's recent contacts, and the per-person activity the sorts look up.
export const SPEED_MIGRATION = `
  -- Names sort the way people read them; the key is kept with the row instead of computed for
  -- every row of every sorted read. pylo_name_key is registered on every connection (db.ts).
  ALTER TABLE person ADD COLUMN name_key TEXT;
  UPDATE person SET name_key = pylo_name_key(display_name);
  CREATE TRIGGER person_name_key_insert AFTER INSERT ON person BEGIN
    UPDATE person SET name_key = pylo_name_key(NEW.display_name) WHERE id = NEW.id;
  END;
  CREATE TRIGGER person_name_key_update AFTER UPDATE OF display_name ON person BEGIN
    UPDATE person SET name_key = pylo_name_key(NEW.display_name) WHERE id = NEW.id;
  END;
  CREATE INDEX person_name_key ON person(name_key, id);

  CREATE INDEX interaction_person_user ON interaction(person_id, user_id, occurred_at);
  CREATE INDEX interaction_user_time ON interaction(user_id, occurred_at);
  CREATE INDEX record_share_subject ON record_share(subject_id, subject_type, account_id);
  ANALYZE;
`;

// The today screen's birthdays: only the few cards that have one.
export const BIRTHDAY_INDEX_MIGRATION = `
  CREATE INDEX person_birthday ON person(home_account_id) WHERE birthday IS NOT NULL AND deleted_at IS NULL;
`;
