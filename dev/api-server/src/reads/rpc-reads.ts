import { implement, ORPCError } from "@orpc/server";
import { contract, type HeuteOverviewInput, type PeopleListInput } from "@pylo/contract";
import { resolveScope, withMemberships, type ScopeInput, type SessionContext, type SignedIn } from "../access/scope";
import type { Db } from "../db/db";
import { escapeControl } from "../http/http-util";
import type { PeopleFilter } from "../people/people";
import type { Reads } from "./read-pool";

// The heavy reads' procedures. The main thread serves them through its RPC handler; where there
// are reader threads, a thread answers the whole call (input, output check and encoding) once the
// main thread has found the caller's session, so the main thread stays free for other requests.

/** The signed-in user as plain data, to hand to a reader thread. */
const who = (context: SignedIn) => ({ userId: context.userId, memberships: context.memberships });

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
