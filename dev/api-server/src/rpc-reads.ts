import { implement, ORPCError, os } from "@orpc/server";
import { contract, type HeuteOverviewInput, type PeopleListInput } from "@pylo/contract";
import { activeTeamId, memberships, personalAccountId, type Membership } from "./accounts";
import type { Db } from "./db";
import { statement } from "./statements";
import { escapeControl } from "./http-util";
import type { PeopleFilter } from "./procedures/people";
import type { Reads } from "./read-pool";

// The heavy reads' procedures. The main thread serves them through its RPC handler; where there
// are reader threads, a thread answers the whole call (input, output check and encoding) once the
// main thread has found the caller's session, so the main thread stays free for other requests.

/** A caller whose session was found; who it is comes from the session, never from the request. */
interface SessionContext {
  db: Db;
  headers: Headers;
  userId: string;
}

interface SignedIn {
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
    throw new ORPCError("FORBIDDEN", { message: "Kein Zugriff auf diesen Workspace." });
  }
  return next({ context: { userId: context.userId, memberships: list, workspaceId: header } satisfies SignedIn });
});

/** The signed-in user as plain data, to hand to a reader thread. */
const who = (context: SignedIn) => ({ userId: context.userId, memberships: context.memberships });

interface ScopeInput {
  scope?: "mein" | "team";
  teamAccountId?: string;
}

/** The account whose records a read covers, and the users whose relationships count there. */
interface ResolvedScope {
  accountId: string;
  kind: "mein" | "team";
  userIds: string[];
}

export function resolveScope(db: Db, who: SignedIn, input: ScopeInput): ResolvedScope | undefined {
  if ((input.scope ?? "mein") === "mein") {
    const accountId = personalAccountId(who.memberships);
    return accountId ? { accountId, kind: "mein", userIds: [who.userId] } : undefined;
  }
  let accountId: string | undefined;
  if (input.teamAccountId) {
    const team = who.memberships.find((m) => m.accountId === input.teamAccountId && m.kind === "team");
    if (!team) throw new ORPCError("FORBIDDEN", { message: "Du bist nicht Mitglied dieses Teams." });
    accountId = team.accountId;
  } else {
    accountId = activeTeamId(who.memberships, who.workspaceId);
  }
  if (!accountId) return undefined;
  const userIds = (
    statement(db, "SELECT user_id FROM account_member WHERE account_id = ?").all(accountId) as { user_id: string }[]
  ).map((r) => r.user_id);
  return { accountId, kind: "team", userIds };
}

type ReadContext = SignedIn & { db: Db; reads: Reads };

/** The answers of the procedures in READ_PROCEDURES, the same on either thread. */
export const readAnswers = {
  peopleTotal: async (context: ReadContext, input: ScopeInput & PeopleFilter) => {
    const scope = resolveScope(context.db, context, input);
    return { count: scope ? await context.reads.run("countPeople", who(context), scope, input) : 0 };
  },
  peopleList: async (context: ReadContext, input: PeopleListInput) => {
    const scope = resolveScope(context.db, context, input);
    return scope ? context.reads.run("listPeople", who(context), scope, input) : [];
  },
  searchSuggest: (context: ReadContext) => context.reads.run("searchSuggest", who(context)),
  heuteOverview: (context: ReadContext, input: HeuteOverviewInput) =>
    context.reads.run("heuteOverview", who(context), input.locale),
};

/** Logs the cause of every fault an RPC handler answers; expected refusals carry their own message. */
export const faultLogger = (log: (line: string) => void) => (error: unknown) => {
  if (error instanceof ORPCError && error.status < 500 && !error.cause) return;
  const cause = error instanceof ORPCError && error.cause instanceof Error ? error.cause : error;
  log(`error in RPC: ${escapeControl(cause instanceof Error ? cause.message : String(cause))}`);
};

/** The reader thread's own router: the read procedures behind the same membership check. */
export function readRouter() {
  const signedIn = implement(contract).$context<SessionContext & { reads: Reads }>().use(withMemberships);
  return {
    people: {
      total: signedIn.people.total.handler(({ input, context }) => readAnswers.peopleTotal(context, input)),
      list: signedIn.people.list.handler(({ input, context }) => readAnswers.peopleList(context, input)),
    },
    search: { suggest: signedIn.search.suggest.handler(({ context }) => readAnswers.searchSuggest(context)) },
    heute: {
      overview: signedIn.heute.overview.handler(({ input, context }) => readAnswers.heuteOverview(context, input)),
    },
  };
}

/** The procedures a reader thread answers, by their path under the RPC prefix. */
export const READ_PROCEDURES: ReadonlySet<string> = new Set(
  Object.entries(readRouter()).flatMap(([area, procedures]) => Object.keys(procedures).map((p) => `${area}/${p}`)),
);
