// Which contacts each connected account brought: sharing into a team follows the account, so one
// account's sharing never touches the contacts of another.
export const CONNECTION_CONTACTS_MIGRATION = `
  CREATE TABLE connection_contact (
    connected_account_id TEXT NOT NULL REFERENCES connected_account(id) ON DELETE CASCADE,
    person_id TEXT NOT NULL REFERENCES person(id) ON DELETE CASCADE,
    PRIMARY KEY (connected_account_id, person_id)
  );
  CREATE INDEX connection_contact_person ON connection_contact(person_id);

  -- Google contacts kept before came from their user's first Google account.
  INSERT OR IGNORE INTO connection_contact (connected_account_id, person_id)
  SELECT (SELECT c.id FROM connected_account c WHERE c.user_id = m.user_id AND c.provider = 'google'
          ORDER BY c.connected_at, c.id LIMIT 1), p.id
  FROM person p JOIN account a ON a.id = p.home_account_id AND a.kind = 'personal'
  JOIN account_member m ON m.account_id = a.id
  WHERE p.origin = 'google' AND EXISTS (
    SELECT 1 FROM connected_account c WHERE c.user_id = m.user_id AND c.provider = 'google');
`;
