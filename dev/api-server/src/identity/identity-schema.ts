import { WITHDRAW_PERSONAL_SHARES } from "../access/people";

/**
 * Rows written before addresses and numbers were compared by their keys: deleted contacts kept by
 * the lower-cased address, and colleagues' cards shared into the personal account of whoever
 * added the same contact.
 */
export const IDENTITY_DATA_FIX = `
  -- A deleted contact is kept out by the keys of its mailboxes and numbers.
  UPDATE person_suppression SET keys_json = (
    SELECT json_group_array(DISTINCT CASE
      WHEN k.value LIKE 'email:%' THEN 'email:' || pylo_email_key(substr(k.value, 7))
      WHEN k.value LIKE 'phone:%' THEN 'phone:+' || pylo_phone_key(substr(k.value, 8))
      ELSE k.value END)
    FROM json_each(person_suppression.keys_json) k);

  ${WITHDRAW_PERSONAL_SHARES}
`;

// Cards are found by their mailbox and number keys (the SQL functions pylo_email_key and
// pylo_phone_key, registered on every connection).
export const IDENTITY_MIGRATION = `
  CREATE INDEX person_email_mailbox ON person_email(pylo_email_key(email));
  CREATE INDEX person_phone_number ON person_phone(pylo_phone_key(phone));
  ${IDENTITY_DATA_FIX}
`;
