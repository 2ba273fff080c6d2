import { randomUUID } from "node:crypto";
import type { PersonCreateResult } from "@pylo/contract";
import type { Db } from "../db/db";
import { statement } from "../db/statements";
import { accountIds, inAccounts, personalAccount, type Who } from "../access";
import { identifiesPerson, mailboxKey, phoneKey } from "./keys";

/** A living card found by one of its mailboxes or numbers. */
export interface Holder {
  id: string;
  displayName: string;
  homeAccountId: string;
  /** The mailbox or number key it was found by. */
  key: string;
}

/**
 * Where to look: every card the user can see (their own first), or only the cards at home in one
 * account (a sync acting for that account's owner).
 */
export type Among = { who: Who } | { home: string };

function amongSql(among: Among, params: Record<string, unknown>): { where: string; order: string } {
  if ("home" in among) {
    params.home = among.home;
    return { where: "p.home_account_id = @home", order: "p.created_at, p.id" };
  }
  params.accounts = accountIds(among.who);
  params.mine = personalAccount(among.who);
  return { where: inAccounts("p", "person"), order: "p.home_account_id = @mine DESC, p.created_at, p.id" };
}

function holders(db: Db, among: Among, kind: "mailbox" | "phone", keys: string[], exceptId?: string): Holder[] {
  if (keys.length === 0) return [];
  const params: Record<string, unknown> = { keys: JSON.stringify([...new Set(keys)]), except: exceptId ?? "" };
  const { where, order } = amongSql(among, params);
  const join =
    kind === "mailbox"
      ? "JOIN person_email x ON x.person_id = p.id AND pylo_email_key(x.email)"
      : "JOIN person_phone x ON x.person_id = p.id AND pylo_phone_key(x.phone)";
  const key = kind === "mailbox" ? "pylo_email_key(x.email)" : "pylo_phone_key(x.phone)";
  // Kept prepared: an import looks up every row's address, and preparing costs more than the look-up.
  return statement(
    db,
    `SELECT DISTINCT p.id, p.display_name AS displayName, p.home_account_id AS homeAccountId, ${key} AS key
     FROM person p ${join} IN (SELECT value FROM json_each(@keys))
     WHERE p.deleted_at IS NULL AND p.id <> @except AND ${where}
     ORDER BY ${order}`,
  ).all(params) as Holder[];
}

/** The cards holding any of the mailboxes, best first (the user's own, then the oldest). */
export function mailboxHolders(db: Db, among: Among, emails: string[], exceptId?: string): Holder[] {
  return holders(db, among, "mailbox", emails.map(mailboxKey), exceptId);
}

/** The cards holding any of the numbers, best first; numbers too short to name a person find nobody. */
export function phoneHolders(db: Db, among: Among, phones: string[], exceptId?: string): Holder[] {
  return holders(db, among, "phone", phones.filter(identifiesPerson).map(phoneKey), exceptId);
}

/** For each mailbox key among `emails`, the best card holding it. */
export function peopleByMailbox(db: Db, among: Among, emails: string[]): Map<string, Holder> {
  const found = new Map<string, Holder>();
  for (const h of mailboxHolders(db, among, emails)) if (!found.has(h.key)) found.set(h.key, h);
  return found;
}

/**
 * The best card reached by the address or the number: among the user's own cards first (the
 * address before the number), then among the others they see.
 */
export function findPerson(db: Db, among: Among, contact: { email?: string; phone?: string }): Holder | undefined {
  const found = [
    ...(contact.email ? mailboxHolders(db, among, [contact.email]) : []),
    ...(contact.phone ? phoneHolders(db, among, [contact.phone]) : []),
  ];
  const own = "who" in among ? personalAccount(among.who) : among.home;
  return found.find((h) => h.homeAccountId === own) ?? found[0];
}

export interface NewCard {
  displayName: string;
  /** Stored as given (trimmed); the first is primary. Two spellings of one mailbox are kept once. */
  emails?: string[];
  phones?: string[];
}

/**
 * A new card in the user's own account, made by hand. Runs inside the caller's transaction. The
 * statements are kept prepared: preparing one compiles every trigger of its table, which cost an
 * import of a few thousand rows more than the writes themselves.
 */
export function insertPerson(db: Db, who: Who, card: NewCard, now: number): string {
  const id = randomUUID();
  statement(
    db,
    `INSERT INTO person (id, home_account_id, display_name, origin, created_at, updated_at)
     VALUES (?, ?, ?, 'manual', ?, ?)`,
  ).run(id, personalAccount(who), card.displayName, now, now);
  const addEmail = statement(db, "INSERT INTO person_email (id, person_id, email, is_primary) VALUES (?, ?, ?, ?)");
  const mailboxes = new Set<string>();
  for (const email of card.emails ?? []) {
    const key = mailboxKey(email);
    if (!email.trim() || mailboxes.has(key)) continue;
    addEmail.run(randomUUID(), id, email.trim(), mailboxes.size === 0 ? 1 : 0);
    mailboxes.add(key);
  }
  const addPhone = statement(db, "INSERT INTO person_phone (id, person_id, phone, type) VALUES (?, ?, ?, NULL)");
  const numbers = new Set<string>();
  for (const phone of card.phones ?? []) {
    const key = phoneKey(phone);
    if (!phone.trim() || numbers.has(key)) continue;
    addPhone.run(randomUUID(), id, phone.trim());
    numbers.add(key);
  }
  return id;
}

/**
 * A person added by hand: the user's own card reached by the address (or number) when there is
 * one; else a new card of the user's own. When the user sees the person only on a colleague's or
 * a team's card, the new card is the user's own and the colleague's card stays where it is: the
 * user's network gains the person (`claimed`), not access to someone else's card.
 */
export function createPerson(
  db: Db,
  who: Who,
  input: { displayName: string; email?: string; phone?: string },
): PersonCreateResult {
  const now = Date.now();
  const create = (): PersonCreateResult => {
    const found = findPerson(db, { who }, input);
    if (found?.homeAccountId === personalAccount(who)) {
      return { id: found.id, displayName: found.displayName, matched: true, claimed: false };
    }
    const id = insertPerson(
      db,
      who,
      {
        displayName: input.displayName,
        emails: input.email ? [input.email] : [],
        phones: input.phone ? [input.phone] : [],
      },
      now,
    );
    return { id, displayName: input.displayName, matched: found !== undefined, claimed: found !== undefined };
  };
  // Inside a caller's transaction (an import) the caller's rollback covers the card; a savepoint
  // per card would only slow a large import down.
  return db.inTransaction ? create() : db.transaction(create)();
}
