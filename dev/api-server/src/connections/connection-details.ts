import type { ObservationRow } from "@pylo/contract";
import type { Db } from "../db/db";
import { ownConnection, type Who } from "../access";
import { refusal } from "../refusal";

interface ObservationDbRow {
  id: string;
  external_id: string;
  record_kind: string;
  display_name: string | null;
  headline: string | null;
  email: string | null;
  phone: string | null;
  picture_url: string | null;
  vanity_name: string | null;
  experience_json: string | null;
  observed_at: number;
  superseded_at: number | null;
}

function parseJson(text: string | null): unknown {
  if (text === null) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

/** The record as the sync delivered it, without the fields it left empty. */
function rawPayload(r: ObservationDbRow): Record<string, unknown> {
  const fields: Record<string, unknown> = {
    externalId: r.external_id,
    recordKind: r.record_kind,
    displayName: r.display_name,
    headline: r.headline,
    email: r.email,
    phone: r.phone,
    pictureUrl: r.picture_url,
    vanityName: r.vanity_name,
    experience: parseJson(r.experience_json),
  };
  return Object.fromEntries(Object.entries(fields).filter(([, v]) => v !== null && v !== undefined));
}

/** What the connection's syncs observed, newest first; a record seen again supersedes the older view. */
export function connectionObservations(db: Db, who: Who, connectedAccountId: string, limit: number) {
  ownConnection(db, who, connectedAccountId);
  const counts = db
    .prepare(
      `SELECT count(*) AS total, count(DISTINCT external_id) AS current FROM external_observation
       WHERE connected_account_id = ?`,
    )
    .get(connectedAccountId) as { total: number; current: number };
  const rows = db
    .prepare(
      `SELECT * FROM (
         SELECT id, external_id, record_kind, display_name, headline, email, phone, picture_url, vanity_name,
           experience_json, observed_at,
           lead(observed_at) OVER (PARTITION BY external_id ORDER BY observed_at, rowid) AS superseded_at
         FROM external_observation WHERE connected_account_id = ?)
       ORDER BY observed_at DESC, id LIMIT ?`,
    )
    .all(connectedAccountId, limit) as ObservationDbRow[];
  return {
    total: counts.total,
    current: counts.current,
    rows: rows.map((r): ObservationRow => ({
      id: r.id,
      sourceId: r.external_id,
      supersededAt: r.superseded_at === null ? null : new Date(r.superseded_at),
      observedAt: new Date(r.observed_at),
      rawPayload: rawPayload(r),
    })),
  };
}

const INBOUND_SETTING = "gmail.createFromInbound";

function hasGmail(db: Db, who: Who): boolean {
  return (
    db
      .prepare(
        `SELECT 1 FROM connected_account c, json_each(c.scopes_json) s
         WHERE c.user_id = ? AND c.provider = 'google' AND c.status = 'active' AND s.value = 'gmail' LIMIT 1`,
      )
      .get(who.userId) !== undefined
  );
}

export function gmailContactCreation(db: Db, who: Who) {
  const row = db
    .prepare("SELECT value FROM user_setting WHERE user_id = ? AND name = ?")
    .get(who.userId, INBOUND_SETTING) as { value: string } | undefined;
  return { hasGmail: hasGmail(db, who), createFromInbound: row?.value === "true" };
}

export function setGmailContactCreation(db: Db, who: Who, createFromInbound: boolean): Record<string, never> {
  if (createFromInbound && !hasGmail(db, who)) {
    throw refusal("connection_gmail_first");
  }
  db.prepare(
    `INSERT INTO user_setting (user_id, name, value) VALUES (?, ?, ?)
     ON CONFLICT (user_id, name) DO UPDATE SET value = excluded.value`,
  ).run(who.userId, INBOUND_SETTING, String(createFromInbound));
  return {};
}
