import { countOpenCandidates, decideCandidate, listCandidates, mergeDirect } from "./merges";
import { signedIn } from "../procedure";

export const mergesRouter = {
  mergeDirect: signedIn.merges.mergeDirect.handler(({ input, context }) =>
    mergeDirect(context.db, context, input.keepPersonId, input.dropPersonId),
  ),
  list: signedIn.merges.list.handler(({ context }) => listCandidates(context.db, context)),
  decide: signedIn.merges.decide.handler(({ input, context }) => decideCandidate(context.db, context, input)),
  total: signedIn.merges.total.handler(({ context }) => ({ count: countOpenCandidates(context.db, context) })),
};
