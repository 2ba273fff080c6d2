import { normalizeEmail } from "@pylo/contract";

// "Same person" by what reaches them: a mailbox or a phone number. Every match of a card by its
// address or number (creating, adding an address, merging, imports, deleted contacts) compares
// these keys, never the text as typed.

/** Two spellings of one mailbox share this key (see the contract's `normalizeEmail`). */
export const mailboxKey = (email: string): string => normalizeEmail(email);

/**
 * A number's digits, with an international "00" read as "+": "+49 170 123", "0049 170-123" and
 * "+49170123" are one number. A national form ("0170 123") stays apart: its country is unknown.
 */
export function phoneKey(phone: string): string {
  const compact = phone.trim().replace(/[^\d+]/g, "");
  return compact.replace(/^(\+|00)/, "").replace(/\D/g, "");
}

/** Numbers this short are switchboards and extensions more often than one person's. */
export const MIN_MATCHING_DIGITS = 7;

/** Whether a number is long enough to say whose it is. */
export const identifiesPerson = (phone: string): boolean => phoneKey(phone).length >= MIN_MATCHING_DIGITS;
