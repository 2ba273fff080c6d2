import { resolveScope } from "../access/scope";
import {
  companyDuplicates,
  companyPeople,
  countCompanies,
  enrichCompany,
  extractCompanies,
  getCompany,
  linkCompanies,
  mergeCompanies,
  removeCompanies,
  shareCompanies,
} from "./companies";
import { createCompany } from "../people/stations";
import { signedIn } from "../procedure";
import { readAnswers } from "../reads/rpc-reads";

export const companiesRouter = {
  total: signedIn.companies.total.handler(({ input, context }) => {
    const scope = resolveScope(context.db, context, input);
    return { count: scope ? countCompanies(context.db, scope, input.search) : 0 };
  }),
  list: signedIn.companies.list.handler(({ input, context }) => readAnswers.companiesList(context, input)),
  people: signedIn.companies.people.handler(({ input, context }) =>
    companyPeople(context.db, context, input.companyLocalId),
  ),
  get: signedIn.companies.get.handler(({ input, context }) => getCompany(context.db, context, input.id)),
  enrich: signedIn.companies.enrich.handler(({ input, context }) => enrichCompany(context.db, context, input)),
  extract: signedIn.companies.extract.handler(({ context }) => extractCompanies(context.db, context)),
  link: signedIn.companies.link.handler(({ input, context }) =>
    linkCompanies(context.db, context, input.companyLocalIds, input.teamAccountId),
  ),
  mergeDirect: signedIn.companies.mergeDirect.handler(({ input, context }) =>
    mergeCompanies(context.db, context, input.keepCompanyLocalId, input.dropCompanyLocalId),
  ),
  remove: signedIn.companies.remove.handler(({ input, context }) =>
    removeCompanies(context.db, context, input.companyLocalIds),
  ),
  share: signedIn.companies.share.handler(({ input, context }) =>
    shareCompanies(context.db, context, input.companyLocalIds, input.targetAccountId),
  ),
  duplicates: signedIn.companies.duplicates.handler(({ context }) => companyDuplicates(context.db, context)),
  create: signedIn.companies.create.handler(({ input, context }) => createCompany(context.db, context, input)),
};
