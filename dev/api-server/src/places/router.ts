import { autocompletePlaces } from "./places";
import { signedIn } from "../procedure";
import { readAnswers } from "../reads/rpc-reads";

export const placesRouter = {
  autocomplete: signedIn.places.autocomplete.handler(({ input, context }) =>
    autocompletePlaces(context.db, input.q, input.limit),
  ),
  mapMarkers: signedIn.places.mapMarkers.handler(({ input, context }) => readAnswers.placesMapMarkers(context, input)),
};
