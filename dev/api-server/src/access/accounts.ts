import { randomUUID } from "node:crypto";
import type { Db } from "../db/db";
import { statement } from "../db/statements";

export interface Membership {
  accountId: string;
  name: string;
  kind: "personal" | "team";
  role: "owner" | "member";
  joinedAt: number;
}

/** Every user owns one personal account: the home of their own records ("mein"). */
export function ensurePersonalAccount(db: Db, userId: string, userName: string): string {
  return db.transaction(() => {
    const existing = db
      .prepare(
        `SELECT a.id FROM account a JOIN account_member m ON m.account_id = a.id
         WHERE m.user_id = ? AND a.kind = 'personal'`,
      )
      .get(userId) as { id: string } | undefined;
    if (existing) return existing.id;
    const id = randomUUID();
    const now = Date.now();
    db.prepare("INSERT INTO account (id, name, kind, created_by, created_at) VALUES (?, ?, 'personal', ?, ?)").run(
      id,
      userName,
      userId,
      now,
    );
    db.prepare("INSERT INTO account_member (account_id, user_id, role, joined_at) VALUES (?, ?, 'owner', ?)").run(
      id,
      userId,
      now,
    );
    return id;
  })();
}

export function memberships(db: Db, userId: string): Membership[] {
  return statement(
    db,
    `SELECT a.id AS accountId, a.name, a.kind, m.role, m.joined_at AS joinedAt
     FROM account_member m JOIN account a ON a.id = m.account_id
     WHERE m.user_id = ? ORDER BY a.kind = 'team', m.joined_at, a.name`,
  ).all(userId) as Membership[];
}

export function personalAccountId(list: Membership[]): string | undefined {
  return list.find((m) => m.kind === "personal")?.accountId;
}

/** The chosen workspace when it is one of the user's team accounts, else the first team joined. */
export function activeTeamId(list: Membership[], headerAccountId: string | undefined): string | undefined {
  const teams = list.filter((m) => m.kind === "team");
  return teams.find((t) => t.accountId === headerAccountId)?.accountId ?? teams[0]?.accountId;
}
