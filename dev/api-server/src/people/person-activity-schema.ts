// What a conversation shows beyond the fact that something happened: the text of a message, the
// kind of a message without text (a photo, a voice note), and the key of an imported message.
export const PERSON_ACTIVITY_MIGRATION = `
  ALTER TABLE interaction ADD COLUMN body TEXT;
  ALTER TABLE interaction ADD COLUMN message_kind TEXT;
  -- Set for messages read from a chat export: the same message imported again is the same row.
  ALTER TABLE interaction ADD COLUMN import_key TEXT;
  CREATE UNIQUE INDEX interaction_import_key ON interaction(person_id, user_id, import_key)
    WHERE import_key IS NOT NULL;
`;
