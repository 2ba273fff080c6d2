import { randomBytes, randomUUID } from "node:crypto";
import type { InvitationPreview, TeamInvite, TeamMember } from "@pylo/contract";
import { activeTeamId } from "../access/accounts";
import type { Db } from "../db/db";
import { ownedTeam, teamOf, withdrawAllShares, type Who } from "../access";
import { refusal } from "../refusal";

const INVITE_LIFETIME_MS = 7 * 86_400_000;

/**
 * An invitation speaks for its creator: it holds only while they still own the team. One of an
 * owner who was made a member or left, or of a team everybody left, no longer lets anyone in.
 */
const CREATOR_OWNS = `EXISTS (SELECT 1 FROM account_member o
  WHERE o.account_id = i.account_id AND o.user_id = i.created_by AND o.role = 'owner')`;

export interface InWorkspace extends Who {
  /** The workspace chosen by the client, already checked to be one of the user's. */
  workspaceId: string | undefined;
}

const currentTeam = (who: InWorkspace) => activeTeamId(who.memberships, who.workspaceId);

export function teamMembers(db: Db, who: InWorkspace): TeamMember[] {
  const team = currentTeam(who);
  if (!team) return [];
  const rows = db
    .prepare(
      `SELECT m.user_id, m.role, u.name, u.email FROM account_member m LEFT JOIN auth_user u ON u.id = m.user_id
       WHERE m.account_id = ? ORDER BY m.role <> 'owner', m.joined_at, u.name`,
    )
    .all(team) as { user_id: string; role: "owner" | "member"; name: string | null; email: string | null }[];
  return rows.map((r) => ({
    userId: r.user_id,
    name: r.name ?? "",
    ...(r.email ? { email: r.email } : {}),
    role: r.role,
    isMe: r.user_id === who.userId,
  }));
}

/** Open invitations of the current team; their tokens are shown to its owners only. */
export function teamInvites(db: Db, who: InWorkspace): TeamInvite[] {
  const team = currentTeam(who);
  if (!team || teamOf(who, team).role !== "owner") return [];
  const rows = db
    .prepare(
      `SELECT i.id, i.token, i.email, i.expires_at FROM invitation i
       WHERE i.account_id = ? AND i.used_at IS NULL AND i.revoked_at IS NULL AND i.expires_at > ? AND ${CREATOR_OWNS}
       ORDER BY i.created_at DESC, i.id`,
    )
    .all(team, Date.now()) as { id: string; token: string; email: string | null; expires_at: number }[];
  return rows.map((r) => ({
    id: r.id,
    token: r.token,
    ...(r.email ? { email: r.email } : {}),
    expiresAt: new Date(r.expires_at),
  }));
}

export function inviteToTeam(db: Db, who: InWorkspace, email: string | undefined) {
  const team = currentTeam(who);
  if (!team) throw refusal("team_none");
  ownedTeam(who, team);
  const id = randomUUID();
  const token = randomBytes(24).toString("base64url");
  const now = Date.now();
  db.prepare(
    `INSERT INTO invitation (id, account_id, token, email, role, created_by, created_at, expires_at)
     VALUES (?, ?, ?, ?, 'member', ?, ?, ?)`,
  ).run(id, team, token, email || null, who.userId, now, now + INVITE_LIFETIME_MS);
  return { id, token, expiresAt: new Date(now + INVITE_LIFETIME_MS) };
}

export function revokeInvite(db: Db, who: Who, id: string): Record<string, never> {
  const row = db.prepare("SELECT account_id FROM invitation WHERE id = ?").get(id) as
    { account_id: string } | undefined;
  if (!row || !who.memberships.some((m) => m.accountId === row.account_id)) {
    throw refusal("invite_missing");
  }
  ownedTeam(who, row.account_id);
  db.prepare("UPDATE invitation SET revoked_at = ? WHERE id = ? AND revoked_at IS NULL AND used_at IS NULL").run(
    Date.now(),
    id,
  );
  return {};
}

export function createTeam(db: Db, who: Who, name: string) {
  const id = randomUUID();
  const now = Date.now();
  db.transaction(() => {
    db.prepare("INSERT INTO account (id, name, kind, created_by, created_at) VALUES (?, ?, 'team', ?, ?)").run(
      id,
      name,
      who.userId,
      now,
    );
    db.prepare("INSERT INTO account_member (account_id, user_id, role, joined_at) VALUES (?, ?, 'owner', ?)").run(
      id,
      who.userId,
      now,
    );
  })();
  return { id, name };
}

/**
 * Leaves a team: the user's records stay at home, only what they shared into the team is
 * withdrawn, and their connections stop feeding it. A team left without an owner passes to the
 * member who joined first.
 */
export function leaveTeam(db: Db, who: Who, accountId: string) {
  teamOf(who, accountId);
  const params = { team: accountId, userId: who.userId };
  db.transaction(() => {
    withdrawAllShares(db, accountId, who.userId);
    db.prepare(
      `UPDATE connected_account SET target_account_id = NULL, auto_share_contacts = 0
       WHERE user_id = @userId AND target_account_id = @team`,
    ).run(params);
    db.prepare("DELETE FROM account_member WHERE account_id = @team AND user_id = @userId").run(params);
    db.prepare(
      `UPDATE account_member SET role = 'owner' WHERE account_id = @team
         AND NOT EXISTS (SELECT 1 FROM account_member WHERE account_id = @team AND role = 'owner')
         AND user_id = (SELECT user_id FROM account_member WHERE account_id = @team ORDER BY joined_at, user_id LIMIT 1)`,
    ).run(params);
  })();
  return { left: accountId };
}

interface InvitationRow {
  id: string;
  valid: number;
  account_id: string;
  account_name: string;
  role: "owner" | "member";
  expires_at: number;
  used_at: number | null;
  revoked_at: number | null;
}

function findInvitation(db: Db, token: string): InvitationRow {
  const row = db
    .prepare(
      `SELECT i.id, ${CREATOR_OWNS} AS valid, i.account_id, a.name AS account_name, i.role, i.expires_at, i.used_at,
         i.revoked_at
       FROM invitation i JOIN account a ON a.id = i.account_id WHERE i.token = ?`,
    )
    .get(token) as InvitationRow | undefined;
  // A revoked invitation, or one its creator can no longer give, is as good as one that never existed.
  if (!row || row.revoked_at !== null || !row.valid) {
    throw refusal("invite_missing");
  }
  return row;
}

const invitationStatus = (row: InvitationRow): InvitationPreview["status"] =>
  row.used_at !== null ? "used" : row.expires_at <= Date.now() ? "expired" : "valid";

/** The user's accounts, with the workspace the client works in marked active. */
export function myAccounts(who: InWorkspace) {
  const active = currentTeam(who);
  return who.memberships.map((m) => ({
    accountId: m.accountId,
    name: m.name,
    kind: m.kind,
    active: m.accountId === active,
  }));
}

export function previewInvitation(db: Db, token: string) {
  const row = findInvitation(db, token);
  return {
    status: invitationStatus(row),
    accountName: row.account_name,
    role: row.role,
    expiresAt: new Date(row.expires_at),
  };
}

export function acceptInvitation(db: Db, who: Who, token: string) {
  const userId = who.userId;
  return db.transaction(() => {
    const row = findInvitation(db, token);
    const status = invitationStatus(row);
    if (status === "used") throw refusal("invite_used");
    if (status === "expired") throw refusal("invite_expired");
    const member = db
      .prepare("SELECT role FROM account_member WHERE account_id = ? AND user_id = ?")
      .get(row.account_id, userId) as { role: string } | undefined;
    // A member opening a link of their own team changes nothing and leaves it for whom it was meant.
    if (member && (row.role !== "owner" || member.role === "owner")) return { accountName: row.account_name };
    const now = Date.now();
    // Claim the invitation first; the guard on used_at keeps a second accept from slipping through.
    const claimed = db
      .prepare("UPDATE invitation SET used_at = ?, used_by = ? WHERE id = ? AND used_at IS NULL")
      .run(now, userId, row.id);
    if (claimed.changes !== 1) {
      throw refusal("invite_used");
    }
    if (!member) {
      db.prepare("INSERT INTO account_member (account_id, user_id, role, joined_at) VALUES (?, ?, ?, ?)").run(
        row.account_id,
        userId,
        row.role,
        now,
      );
    } else if (row.role === "owner" && member.role !== "owner") {
      db.prepare("UPDATE account_member SET role = 'owner' WHERE account_id = ? AND user_id = ?").run(
        row.account_id,
        userId,
      );
    }
    return { accountName: row.account_name };
  })();
}
