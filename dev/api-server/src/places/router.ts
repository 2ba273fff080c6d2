import { resolveScope } from "../access/scope";
import { autocompletePlaces, mapMarkers } from "./places";
import { signedIn } from "../procedure";

export const placesRouter = {
  autocomplete: signedIn.places.autocomplete.handler(({ input, context }) =>
    autocompletePlaces(context.db, input.q, input.limit),
  ),
  mapMarkers: signedIn.places.mapMarkers.handler(({ input, context }) => {
    const scope = resolveScope(context.db, context, input);
    return scope ? mapMarkers(context.db, scope) : { people: [], companies: [] };
  }),
};
