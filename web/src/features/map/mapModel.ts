import { MapMarkersInput, type MapMarker, type MapMarkers, type Scope } from "@pylo/contract";

export const START_CENTER: [number, number] = [50.1, 10];
export const START_ZOOM = 4;
export const TILE_MAX_ZOOM = 18;
export const CLUSTER_RADIUS_PX = 48;
/** The markers' bounds grow by this share on every side before the view fits them. */
export const FIT_PADDING = 0.2;
export const FIT_MAX_ZOOM = 12;
export const MARKER_COLOURS: Record<MapMarker["kind"], string> = { person: "#2563eb", company: "#0f8a54" };

const dropTrailingSlashes = (address: string) => address.replace(/\/+$/, "");

export const TILE_URL = `${dropTrailingSlashes(import.meta.env.PYLO_TILE_HOST)}/{z}/{x}/{y}.png`;
export const OSM_COPYRIGHT_URL = `${dropTrailingSlashes(import.meta.env.PYLO_OSM_SITE)}/copyright`;

export function escapeHtml(text: string): string {
  return text.replaceAll("&", "&amp;").replaceAll("<", "&lt;").replaceAll(">", "&gt;").replaceAll('"', "&quot;");
}

/** The popup: the name in bold over the place, both escaped (names come from synced contacts). */
export function popupHtml(marker: Pick<MapMarker, "label" | "placeLabel">): string {
  return `<strong>${escapeHtml(marker.label)}</strong><br><span style="color:#6b7076">${escapeHtml(marker.placeLabel)}</span>`;
}

export interface KindsShown {
  people: boolean;
  companies: boolean;
}

/** The markers to draw: the people (when shown), then the companies (when shown). */
export function drawnMarkers(answer: MapMarkers | undefined, shown: KindsShown): MapMarker[] {
  if (!answer) return [];
  return [...(shown.people ? answer.people : []), ...(shown.companies ? answer.companies : [])];
}

/** The south-west and north-east corners around all markers, in one pass; none without markers. */
export function markerCorners(
  markers: readonly Pick<MapMarker, "lat" | "lng">[],
): [[number, number], [number, number]] | undefined {
  if (markers.length === 0) return undefined;
  let [south, west, north, east] = [Infinity, Infinity, -Infinity, -Infinity];
  for (const { lat, lng } of markers) {
    south = Math.min(south, lat);
    north = Math.max(north, lat);
    west = Math.min(west, lng);
    east = Math.max(east, lng);
  }
  return [
    [south, west],
    [north, east],
  ];
}

export type MarkerTarget =
  | { to: "/personen/$personId"; params: { personId: string } }
  | { to: "/companies/$companyId"; params: { companyId: string } };

const UUID = "[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}";
const PERSON_PATH = new RegExp(`^/personen/(${UUID})$`, "i");
const COMPANY_PATH = new RegExp(`^/companies/(${UUID})$`, "i");

/**
 * Where a marker's click leads: only to a person's or a company's page inside the client. Any
 * other `href` (another screen, another site, a script address) is not followed.
 */
export function markerTarget(href: string): MarkerTarget | undefined {
  const person = PERSON_PATH.exec(href);
  if (person) return { to: "/personen/$personId", params: { personId: person[1]! } };
  const company = COMPANY_PATH.exec(href);
  if (company) return { to: "/companies/$companyId", params: { companyId: company[1]! } };
  return undefined;
}

const TeamId = MapMarkersInput.shape.teamAccountId;

/**
 * The query's input: the address's scope, else the stored one, else "mein"; in scope "team" the
 * address's team, else the stored one, else none (the server then takes the active team).
 */
export function mapScopeInput(
  search: { scope?: Scope; teamAccountId?: string },
  stored: { scope: Scope | null; team: string | null },
): MapMarkersInput {
  const scope = search.scope ?? stored.scope ?? "mein";
  if (scope !== "team") return { scope };
  const team = search.teamAccountId ?? (TeamId.safeParse(stored.team).success ? stored.team : null);
  return team ? { scope, teamAccountId: team } : { scope };
}
