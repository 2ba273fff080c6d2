import type { MapMarker, MapMarkers } from "@pylo/contract";
import type { Db } from "../db/db";
import { untilChanged } from "../db/change-cache";
import { likePattern, likePrefix } from "../db/like";
import { inScope, type ReadScope } from "../access";

/** Places whose name starts with the text first, then those that merely contain it. */
export function autocompletePlaces(db: Db, q: string, limit: number) {
  return db
    .prepare(
      `SELECT id, label FROM place WHERE label LIKE @pattern ESCAPE '\\'
       ORDER BY label LIKE @prefix ESCAPE '\\' DESC, label LIMIT @limit`,
    )
    .all({ pattern: likePattern(q), prefix: likePrefix(q), limit }) as {
    id: string;
    label: string;
  }[];
}

interface PlaceRow {
  label: string;
  lat: number;
  lng: number;
}

const placeKey = (text: string) => text.normalize("NFC").trim().replace(/\s+/g, " ").toLocaleLowerCase("de");

// Place labels name the country in German ("Wien, Österreich"); companies keep its ISO code.
const countryNames = new Intl.DisplayNames(["de"], { type: "region" });
function countryName(code: string | null): string | undefined {
  if (!code || !/^[A-Za-z]{2}$/.test(code)) return undefined;
  try {
    return countryNames.of(code.toUpperCase());
  } catch {
    return undefined;
  }
}

/**
 * Finds the place a free-text location names: its whole label ("Köln, Deutschland") or the town
 * before the first comma ("Köln"), in any case. A town name that several places share resolves
 * only with its country, never to a guess.
 */
export class PlaceResolver {
  private readonly byKey = new Map<string, PlaceRow | null>();

  constructor(places: readonly PlaceRow[]) {
    for (const place of places) {
      const town = placeKey(place.label.split(",")[0]!);
      this.byKey.set(town, this.byKey.has(town) ? null : place);
    }
    // Whole labels win over town names.
    for (const place of places) this.byKey.set(placeKey(place.label), place);
  }

  resolve(location: string, countryCode: string | null = null): PlaceRow | undefined {
    const country = countryName(countryCode);
    if (country) {
      const exact = this.byKey.get(placeKey(`${location}, ${country}`));
      if (exact) return exact;
    }
    return this.byKey.get(placeKey(location)) ?? undefined;
  }
}

export function placeResolver(db: Db): PlaceResolver {
  return new PlaceResolver(db.prepare("SELECT label, lat, lng FROM place").all() as PlaceRow[]);
}

/**
 * The people and companies of a scope whose location resolves to a place. In a team's view a
 * card linked into another row is left out, as the network list leaves it out. Resolving every
 * card's place is the costly part, so a scope's markers are kept until the data changes.
 */
export function mapMarkers(db: Db, scope: ReadScope): MapMarkers {
  return untilChanged(db, `map:${scope.kind}:${scope.accountId}`, () => resolveMarkers(db, scope));
}

function resolveMarkers(db: Db, scope: ReadScope): MapMarkers {
  const places = placeResolver(db);
  const params = { accountId: scope.accountId };
  const linkedAway =
    scope.kind === "team"
      ? `AND NOT EXISTS (SELECT 1 FROM person_link pl WHERE pl.account_id = @accountId
           AND pl.person_id = p.id AND pl.primary_person_id <> p.id)`
      : "";
  const people = db
    .prepare(
      `SELECT p.id, p.display_name AS label, p.location AS location, NULL AS country FROM person p
       WHERE p.deleted_at IS NULL AND ${inScope("p", "person")} AND trim(coalesce(p.location, '')) <> '' ${linkedAway}
       ORDER BY p.display_name, p.id`,
    )
    .all(params) as Located[];
  const companies = db
    .prepare(
      `SELECT c.id, c.name AS label, c.hq_city AS location, c.hq_country AS country FROM company c
       WHERE c.deleted_at IS NULL AND ${inScope("c", "company")} AND trim(coalesce(c.hq_city, '')) <> ''
       ORDER BY c.name, c.id`,
    )
    .all(params) as Located[];
  return {
    people: markersOf(people, places, "person", "/personen/"),
    companies: markersOf(companies, places, "company", "/companies/"),
  };
}

interface Located {
  id: string;
  label: string;
  location: string;
  country: string | null;
}

function markersOf(rows: Located[], places: PlaceResolver, kind: MapMarker["kind"], path: string): MapMarker[] {
  // Many records share a handful of towns: each distinct text is resolved once.
  const resolved = new Map<string, PlaceRow | undefined>();
  const markers: MapMarker[] = [];
  for (const row of rows) {
    const key = `${row.country ?? ""}\u0000${row.location}`;
    let place = resolved.get(key);
    if (place === undefined && !resolved.has(key)) {
      place = places.resolve(row.location, row.country);
      resolved.set(key, place);
    }
    if (!place) continue;
    markers.push({
      kind,
      lat: place.lat,
      lng: place.lng,
      label: row.label,
      placeLabel: place.label,
      href: path + row.id,
    });
  }
  return markers;
}
