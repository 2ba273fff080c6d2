import { os } from "@orpc/server";
import { activeTeamId, memberships, personalAccountId, type Membership } from "./accounts";
import type { Db } from "../db/db";
import { statement } from "../db/statements";
import type { ReadScope } from "./who";
import { refusal } from "../refusal";

/** A caller whose session was found; who it is comes from the session, never from the request. */
export interface SessionContext {
  db: Db;
  headers: Headers;
  userId: string;
}

export interface SignedIn {
  userId: string;
  memberships: Membership[];
  /** The workspace chosen by the client (`x-pylo-account`), checked to be one of the user's. */
  workspaceId: string | undefined;
}

/** The user's accounts, and the workspace the client chose if it is one of them. */
export const withMemberships = os.$context<SessionContext>().middleware(async ({ context, next }) => {
  const list = memberships(context.db, context.userId);
  const header = context.headers.get("x-pylo-account")?.trim() || undefined;
  if (header && !list.some((m) => m.accountId === header)) {
    throw refusal("workspace_forbidden");
  }
  return next({ context: { userId: context.userId, memberships: list, workspaceId: header } satisfies SignedIn });
});

export interface ScopeInput {
  scope?: "mein" | "team";
  teamAccountId?: string;
}

/**
 * The account a read covers. "mein" is the user's own account; "team" is the named team, else the
 * chosen workspace, else the first team joined. A user in no team at all reads their own account
 * under "team" too, as every screen shows it beside its no-team notice; naming a team the user is
 * not in is refused.
 */
export function resolveScope(db: Db, who: SignedIn, input: ScopeInput): ReadScope | undefined {
  const own = (): ReadScope | undefined => {
    const accountId = personalAccountId(who.memberships);
    return accountId ? { accountId, kind: "mein", userIds: [who.userId] } : undefined;
  };
  if ((input.scope ?? "mein") === "mein") return own();
  let accountId: string | undefined;
  if (input.teamAccountId) {
    const team = who.memberships.find((m) => m.accountId === input.teamAccountId && m.kind === "team");
    if (!team) throw refusal("team_not_member");
    accountId = team.accountId;
  } else {
    accountId = activeTeamId(who.memberships, who.workspaceId);
  }
  if (!accountId) return own();
  const userIds = (
    statement(db, "SELECT user_id FROM account_member WHERE account_id = ?").all(accountId) as { user_id: string }[]
  ).map((r) => r.user_id);
  return { accountId, kind: "team", userIds };
}
