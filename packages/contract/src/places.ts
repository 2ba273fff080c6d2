import { z } from "zod";
import { Scope } from "./schemas";

export const MapMarkersInput = z.object({
  scope: Scope.default("mein"),
  teamAccountId: z.uuid().optional(),
});
export type MapMarkersInput = z.infer<typeof MapMarkersInput>;

/** A person or company at its resolved place; `href` is its in-app path. */
export const MapMarker = z.object({
  kind: z.enum(["person", "company"]),
  lat: z.number().min(-90).max(90),
  lng: z.number().min(-180).max(180),
  label: z.string(),
  placeLabel: z.string(),
  href: z.string(),
});
export type MapMarker = z.infer<typeof MapMarker>;

export const MapMarkers = z.object({ people: z.array(MapMarker), companies: z.array(MapMarker) });
export type MapMarkers = z.infer<typeof MapMarkers>;
