import type { Db } from "../db/db";
import { inAccounts } from "./visibility";
import { accountIds, personalAccount, type Who } from "./who";
import { refusal } from "../refusal";

export function visibleCompanyIds(db: Db, who: Who, ids: readonly string[]): string[] {
  return (
    db
      .prepare(
        `SELECT c.id FROM company c
         WHERE c.id IN (SELECT value FROM json_each(@ids)) AND c.deleted_at IS NULL
           AND ${inAccounts("c", "company")}`,
      )
      .all({ ids: JSON.stringify([...new Set(ids)]), accounts: accountIds(who) }) as { id: string }[]
  ).map((r) => r.id);
}

export interface VisibleRecord {
  id: string;
  home_account_id: string;
  name: string;
}

// Table names by record kind; the kind never comes from a request.
const RECORD_TABLES = { company: "company", legal_organisation: "legal_organisation" } as const;

/**
 * The companies or legal organisations among `ids` that the user may see: at home in one of their
 * accounts or shared into one. Others, deleted and unknown ids are left out.
 */
export function visibleRecords(
  db: Db,
  who: Who,
  kind: keyof typeof RECORD_TABLES,
  ids: readonly string[],
): VisibleRecord[] {
  return db
    .prepare(
      `SELECT x.id, x.home_account_id, x.name FROM ${RECORD_TABLES[kind]} x
       WHERE x.id IN (SELECT value FROM json_each(@ids)) AND x.deleted_at IS NULL
         AND ${inAccounts("x", kind)}`,
    )
    .all({ ids: JSON.stringify([...new Set(ids)]), accounts: accountIds(who) }) as VisibleRecord[];
}

/** One record the user may see, or NOT_FOUND. */
export function visibleRecord(
  db: Db,
  who: Who,
  kind: keyof typeof RECORD_TABLES,
  id: string,
  missing: "company_missing" | "legal_missing",
): VisibleRecord {
  const record = visibleRecords(db, who, kind, [id])[0];
  if (!record) throw refusal(missing);
  return record;
}

/** The user's own records (at home in their personal account): only these are deleted, merged away or shared. */
export function ownRecords(who: Who, records: readonly VisibleRecord[]): VisibleRecord[] {
  const mine = personalAccount(who);
  return records.filter((r) => r.home_account_id === mine);
}

/** Records at home in one of the user's accounts, their own or a team's: only these are enriched or merged into. */
export function homeRecords(who: Who, records: readonly VisibleRecord[]): VisibleRecord[] {
  const accounts = new Set(who.memberships.map((m) => m.accountId));
  return records.filter((r) => accounts.has(r.home_account_id));
}

/** What the user may do with a company or legal organisation they see. */
export interface RecordCan {
  /** Deleting, merging and sharing: only the user's own records. */
  delete: boolean;
  share: boolean;
  merge: boolean;
  /** Enriching: records at home in one of the user's accounts, their own or a team's. */
  enrich: boolean;
}

export function recordCan(who: Who, record: { home_account_id: string }): RecordCan {
  const own = record.home_account_id === personalAccount(who);
  const atHome = who.memberships.some((m) => m.accountId === record.home_account_id);
  return { delete: own, share: own, merge: own, enrich: atHome };
}

/** Why a record of a selection was left unchanged. */
export type RefusalReason = "notOwn" | "notFound";

export interface RecordRefusal {
  id: string;
  reason: RefusalReason;
}

/**
 * Splits a selection into the user's own records, which a delete, share or merge may change, and
 * the rest with the reason: another's record ("notOwn") or one the user cannot see ("notFound",
 * so that ids of other people's records tell nothing).
 */
export function ownOrRefused(
  db: Db,
  who: Who,
  kind: keyof typeof RECORD_TABLES,
  ids: readonly string[],
): { own: VisibleRecord[]; refused: RecordRefusal[] } {
  const visible = visibleRecords(db, who, kind, ids);
  const own = ownRecords(who, visible);
  const ownIds = new Set(own.map((r) => r.id));
  const seen = new Set(visible.map((r) => r.id));
  const refused = [...new Set(ids)]
    .filter((id) => !ownIds.has(id))
    .map((id): RecordRefusal => ({ id, reason: seen.has(id) ? "notOwn" : "notFound" }));
  return { own, refused };
}

/** SQL: the record under `alias` is the user's own (the personal account bound as @personalAccount). */
export function ownRecordSql(alias: string): string {
  return `${alias}.home_account_id = @personalAccount`;
}
