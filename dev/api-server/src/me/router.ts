import { claim, claimSuggestions, identity } from "./me";
import * as personActivity from "../people/person-activity";
import { signedIn } from "../procedure";

export const meRouter = {
  identity: signedIn.me.identity.handler(({ context }) => identity(context.db, context)),
  claimSuggestions: signedIn.me.claimSuggestions.handler(({ context }) => claimSuggestions(context.db, context)),
  claim: signedIn.me.claim.handler(({ input, context }) => claim(context.db, context, input.personId)),
  teamRelations: signedIn.me.teamRelations.handler(({ input, context }) =>
    personActivity.teamRelations(context.db, context, input.personId),
  ),
};
