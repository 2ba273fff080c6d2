import { oc } from "@orpc/contract";
import { z } from "zod";
import { PlaceSuggestion, PlacesAutocompleteInput } from "../network";
import { MapMarkers, MapMarkersInput } from "../places";

export const placesProcedures = {
  autocomplete: oc.input(PlacesAutocompleteInput).output(z.array(PlaceSuggestion)),
  mapMarkers: oc.input(MapMarkersInput).output(MapMarkers),
};
