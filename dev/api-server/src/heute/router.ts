import { readAnswers } from "../reads/rpc-reads";
import { signedIn } from "../procedure";

export const heuteRouter = {
  overview: signedIn.heute.overview.handler(({ input, context }) => readAnswers.heuteOverview(context, input)),
};
