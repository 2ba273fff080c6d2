import type { Db } from "../db/db";
import type { Who } from "./who";
import { refusal } from "../refusal";

/** A stored connected account, as far as the procedures read it. */
export interface OwnConnection {
  id: string;
  provider: string;
  email: string | null;
  purpose: "work" | "private";
  team_visible: number;
  target_account_id: string | null;
  auto_share_contacts: number;
  scopes_json: string;
  status: string;
  settings_json: string;
  connected_at: number;
  last_full_sync_at: number | null;
}

/** One of the user's own connected accounts; another user's connection is as good as unknown. */
export function ownConnection(db: Db, who: Who, id: string, provider?: string): OwnConnection {
  const row = db
    .prepare(
      `SELECT id, provider, email, purpose, team_visible, target_account_id, auto_share_contacts, scopes_json, status,
         settings_json, connected_at, last_full_sync_at
       FROM connected_account WHERE id = ? AND user_id = ?`,
    )
    .get(id, who.userId) as OwnConnection | undefined;
  if (!row || (provider !== undefined && row.provider !== provider)) {
    throw refusal("connection_missing");
  }
  return row;
}
