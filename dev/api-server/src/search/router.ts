import { readAnswers } from "../reads/rpc-reads";
import { signedIn } from "../procedure";

export const searchRouter = {
  suggest: signedIn.search.suggest.handler(({ context }) => readAnswers.searchSuggest(context)),
};
