import { implement, ORPCError } from "@orpc/server";
import {
  contract,
  type CompaniesListInput,
  type HeuteOverviewInput,
  type MapMarkersInput,
  type PeopleListInput,
  type ListGetInput,
  type PreviewRuleInput,
} from "@pylo/contract";
import type { z } from "zod";
import { resolveScope, withMemberships, type ScopeInput, type SessionContext, type SignedIn } from "../access/scope";
import type { Db } from "../db/db";
import { listAccess, plainWho } from "../access";
import { isStale } from "../lists/list-members";
import { escapeControl } from "../http/http-util";
import type { PeopleFilter } from "../people/people";
import type { Reads } from "./read-pool";

// The heavy reads' procedures. The main thread serves them through its RPC handler; where there
// are reader threads, a thread answers the whole call (input, output check and encoding) once the
// main thread has found the caller's session, so the main thread stays free for other requests.

type ReadContext = SignedIn & { db: Db; reads: Reads };

/** The answers of the procedures in READ_PROCEDURES, the same on either thread. */
export const readAnswers = {
  peopleTotal: async (context: ReadContext, input: ScopeInput & PeopleFilter) => {
    const scope = resolveScope(context.db, context, input);
    return { count: scope ? await context.reads.run("countPeople", plainWho(context), scope, input) : 0 };
  },
  peopleList: async (context: ReadContext, input: PeopleListInput) => {
    const scope = resolveScope(context.db, context, input);
    return scope ? context.reads.run("listPeople", plainWho(context), scope, input) : [];
  },
  searchSuggest: (context: ReadContext) => context.reads.run("searchSuggest", plainWho(context)),
  heuteOverview: (context: ReadContext, input: HeuteOverviewInput) =>
    context.reads.run("heuteOverview", plainWho(context), input.locale),
  companiesList: async (context: ReadContext, input: CompaniesListInput) => {
    const scope = resolveScope(context.db, context, input);
    return scope ? context.reads.run("listCompanies", plainWho(context), scope, input) : [];
  },
  listsGet: async (context: ReadContext, input: z.infer<typeof ListGetInput>) => {
    // Asked first, so that only a reader of the list has it worked out again.
    const { list } = listAccess(context.db, context, input.id, "read");
    if (isStale(list)) await context.reads.refreshList(list.id);
    return context.reads.run("getList", plainWho(context), input);
  },
  listsPreviewRule: (context: ReadContext, input: z.infer<typeof PreviewRuleInput>) =>
    context.reads.run("previewListRule", plainWho(context), input.subjectType, input.rule),
  placesMapMarkers: async (context: ReadContext, input: MapMarkersInput) => {
    const scope = resolveScope(context.db, context, input);
    return scope ? context.reads.run("mapMarkers", scope) : { people: [], companies: [] };
  },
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
    companies: {
      list: signedIn.companies.list.handler(({ input, context }) => readAnswers.companiesList(context, input)),
    },
    lists: {
      get: signedIn.lists.get.handler(({ input, context }) => readAnswers.listsGet(context, input)),
      previewRule: signedIn.lists.previewRule.handler(({ input, context }) =>
        readAnswers.listsPreviewRule(context, input),
      ),
    },
    places: {
      mapMarkers: signedIn.places.mapMarkers.handler(({ input, context }) =>
        readAnswers.placesMapMarkers(context, input),
      ),
    },
  };
}

/** The procedures a reader thread answers, by their path under the RPC prefix. */
export const READ_PROCEDURES: ReadonlySet<string> = new Set(
  Object.entries(readRouter()).flatMap(([area, procedures]) => Object.keys(procedures).map((p) => `${area}/${p}`)),
);
