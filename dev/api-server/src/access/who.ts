import type { Membership } from "./accounts";
import { refusal } from "../refusal";

/** The signed-in user as the procedures see them. */
export interface Who {
  userId: string;
  memberships: Membership[];
}

/** The user alone, as plain data another thread can be handed (a request's context holds more). */
export const plainWho = (who: Who): Who => ({ userId: who.userId, memberships: who.memberships });

/** The account whose records a read covers, and the users whose relationships count there. */
export interface ReadScope {
  accountId: string;
  kind: "mein" | "team";
  userIds: string[];
}

export function personalAccount(who: Who): string {
  const account = who.memberships.find((m) => m.kind === "personal")?.accountId;
  if (!account) throw refusal("account_missing");
  return account;
}

export function teamOf(who: Who, accountId: string): Membership {
  const team = who.memberships.find((m) => m.accountId === accountId && m.kind === "team");
  if (!team) throw refusal("team_not_member");
  return team;
}

/** A team the user owns; members may look but not change who belongs. */
export function ownedTeam(who: Who, accountId: string): Membership {
  const team = teamOf(who, accountId);
  if (team.role !== "owner") {
    throw refusal("team_invite_owners_only");
  }
  return team;
}

export const accountIds = (who: Who) => JSON.stringify(who.memberships.map((m) => m.accountId));

export function userAccountsJson(who: Who): string {
  return accountIds(who);
}
