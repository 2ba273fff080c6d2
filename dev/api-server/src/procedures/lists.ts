import { randomUUID } from "node:crypto";
import { ORPCError } from "@orpc/server";
import type { Db } from "../db";
import { personalAccount, userAccountsJson, visibleCompanyIds, visiblePeople, type Who } from "./access";

/** Adds visible records to a static list the user can reach; answers how many were new. */
export function addListMembers(db: Db, who: Who, listId: string, subjectIds: string[]) {
  const list = db
    .prepare(
      `SELECT l.id, l.kind, l.subject_type FROM list l
       WHERE l.id = @listId AND l.deleted_at IS NULL
         AND (l.owner_user_id = @userId OR l.home_account_id IN (SELECT value FROM json_each(@accounts))
           OR l.id IN (SELECT subject_id FROM record_share WHERE subject_type = 'list'
                         AND account_id IN (SELECT value FROM json_each(@accounts))))`,
    )
    .get({ listId, userId: who.userId, accounts: userAccountsJson(who) }) as
    { id: string; kind: "static" | "dynamic"; subject_type: "person" | "company" } | undefined;
  if (!list) throw new ORPCError("NOT_FOUND", { message: "Diese Liste gibt es nicht." });
  if (list.kind === "dynamic") {
    throw new ORPCError("BAD_REQUEST", { message: "Eine Smart List füllt sich über ihre Regel, nicht von Hand." });
  }
  const ids =
    list.subject_type === "person"
      ? visiblePeople(db, who, subjectIds).map((p) => p.id)
      : visibleCompanyIds(db, who, subjectIds);
  const insert = db.prepare("INSERT OR IGNORE INTO list_member (list_id, subject_id, added_at) VALUES (?, ?, ?)");
  const now = Date.now();
  return db.transaction(() => {
    let added = 0;
    for (const id of ids) added += insert.run(listId, id, now).changes;
    if (added > 0) db.prepare("UPDATE list SET updated_at = ? WHERE id = ?").run(now, listId);
    return { added };
  })();
}

/** A new static list of the user's own account; the list is theirs alone until they share it. */
export function createList(db: Db, who: Who, input: { name: string; subjectType: "person" | "company" }) {
  const id = randomUUID();
  const now = Date.now();
  db.prepare(
    `INSERT INTO list (id, home_account_id, owner_user_id, name, description, subject_type, kind, created_at, updated_at)
     VALUES (?, ?, ?, ?, NULL, ?, 'static', ?, ?)`,
  ).run(id, personalAccount(who), who.userId, input.name, input.subjectType, now, now);
  return { id, name: input.name, kind: "static" as const };
}
