import { ORPCError } from "@orpc/server";
import type { Db } from "../db/db";
import type { Who } from "./who";

export interface OwnConnection {
  id: string;
  provider: string;
  status: string;
  settings_json: string;
}

/** One of the user's own connected accounts; another user's connection is as good as unknown. */
export function ownConnection(db: Db, who: Who, id: string, provider?: string): OwnConnection {
  const row = db
    .prepare("SELECT id, provider, status, settings_json FROM connected_account WHERE id = ? AND user_id = ?")
    .get(id, who.userId) as OwnConnection | undefined;
  if (!row || (provider !== undefined && row.provider !== provider)) {
    throw new ORPCError("NOT_FOUND", { message: "Diese Verbindung gibt es nicht." });
  }
  return row;
}
