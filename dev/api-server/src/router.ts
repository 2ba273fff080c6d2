import { base } from "./procedure";
import { companiesRouter } from "./companies/router";
import { connectionsRouter } from "./connections/router";
import { heuteRouter } from "./heute/router";
import { legalOrganisationsRouter } from "./legal-organisations/router";
import { linkedinRouter } from "./linkedin/router";
import { listsRouter } from "./lists/router";
import { customFieldsRouter } from "./custom-fields/router";
import { viewsRouter } from "./views/router";
import { meRouter } from "./me/router";
import { mergesRouter } from "./merges/router";
import { peopleRouter } from "./people/router";
import { placesRouter } from "./places/router";
import { tagsRouter } from "./tags/router";
import { searchRouter } from "./search/router";
import { syncRouter } from "./sync/router";
import { teamRouter } from "./team/router";
import { whatsappRouter } from "./whatsapp/router";

// The procedures by namespace; each namespace's folder holds its router, queries and tables.
export const router = base.router({
  companies: companiesRouter,
  connections: connectionsRouter,
  heute: heuteRouter,
  legalOrganisations: legalOrganisationsRouter,
  linkedin: linkedinRouter,
  lists: listsRouter,
  customFields: customFieldsRouter,
  views: viewsRouter,
  me: meRouter,
  merges: mergesRouter,
  people: peopleRouter,
  places: placesRouter,
  tags: tagsRouter,
  search: searchRouter,
  sync: syncRouter,
  team: teamRouter,
  whatsapp: whatsappRouter,
});

export type Router = typeof router;
