import { resolveScope } from "../access/scope";
import {
  countLegalOrganisations,
  enrichLegalOrganisation,
  getLegalOrganisation,
  listLegalOrganisations,
  mergeLegalOrganisations,
  suggestLegalOrganisations,
} from "./legal-organisations";
import { signedIn } from "../procedure";

export const legalOrganisationsRouter = {
  total: signedIn.legalOrganisations.total.handler(({ input, context }) => {
    const scope = resolveScope(context.db, context, input);
    return { count: scope ? countLegalOrganisations(context.db, context, scope, input) : 0 };
  }),
  list: signedIn.legalOrganisations.list.handler(({ input, context }) => {
    const scope = resolveScope(context.db, context, input);
    return scope ? listLegalOrganisations(context.db, context, scope, input) : [];
  }),
  get: signedIn.legalOrganisations.get.handler(({ input, context }) =>
    getLegalOrganisation(context.db, context, input.id),
  ),
  suggest: signedIn.legalOrganisations.suggest.handler(({ input, context }) =>
    suggestLegalOrganisations(context.db, context, input),
  ),
  enrich: signedIn.legalOrganisations.enrich.handler(({ input, context }) =>
    enrichLegalOrganisation(context.db, context, input),
  ),
  mergeDirect: signedIn.legalOrganisations.mergeDirect.handler(({ input, context }) =>
    mergeLegalOrganisations(context.db, context, input.keepLegalOrganisationId, input.dropLegalOrganisationId),
  ),
};
