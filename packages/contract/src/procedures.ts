import { companiesProcedures } from "./namespaces/companies";
import { connectionsProcedures } from "./namespaces/connections";
import { heuteProcedures } from "./namespaces/heute";
import { legalOrganisationsProcedures } from "./namespaces/legal-organisations";
import { linkedinProcedures } from "./namespaces/linkedin";
import { listsProcedures } from "./namespaces/lists";
import { customFieldsProcedures } from "./namespaces/custom-fields";
import { viewsProcedures } from "./namespaces/views";
import { meProcedures } from "./namespaces/me";
import { mergesProcedures } from "./namespaces/merges";
import { peopleProcedures } from "./namespaces/people";
import { placesProcedures } from "./namespaces/places";
import { tagsProcedures } from "./namespaces/tags";
import { searchProcedures } from "./namespaces/search";
import { syncProcedures } from "./namespaces/sync";
import { teamProcedures } from "./namespaces/team";
import { whatsappProcedures } from "./namespaces/whatsapp";

/**
 * The RPC procedures, contract first: the web client types its client from this object and the
 * local API server implements it. Each namespace's procedures live in namespaces/.
 */
export const contract = {
  companies: companiesProcedures,
  connections: connectionsProcedures,
  heute: heuteProcedures,
  legalOrganisations: legalOrganisationsProcedures,
  linkedin: linkedinProcedures,
  lists: listsProcedures,
  customFields: customFieldsProcedures,
  views: viewsProcedures,
  me: meProcedures,
  merges: mergesProcedures,
  people: peopleProcedures,
  places: placesProcedures,
  tags: tagsProcedures,
  search: searchProcedures,
  sync: syncProcedures,
  team: teamProcedures,
  whatsapp: whatsappProcedures,
};

export type Contract = typeof contract;
