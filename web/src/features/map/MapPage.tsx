import { useQuery } from "@tanstack/react-query";
import { getRouteApi, useNavigate } from "@tanstack/react-router";
import { useMemo, useState } from "react";
import { apiQueryUtils } from "../../api";
import { formatCount, m } from "../../messages";
import { openExternal } from "../../platform";
import { getStoredScope, getStoredTeam } from "../../kits/scope";
import {
  drawnMarkers,
  MARKER_COLOURS,
  mapScopeInput,
  markerTarget,
  OSM_COPYRIGHT_URL,
  type KindsShown,
} from "./mapModel";
import { useMarkerMap } from "./useMarkerMap";
import styles from "./MapPage.module.css";

const route = getRouteApi("/_app/map");

/** People and companies with a resolved place as clustered markers on a tile map. */
export function MapPage() {
  const search = route.useSearch();
  const navigate = useNavigate();
  const input = mapScopeInput(search, { scope: getStoredScope(), team: getStoredTeam() });
  const query = useQuery(apiQueryUtils.places.mapMarkers.queryOptions({ input }));
  const [shown, setShown] = useState<KindsShown>({ people: true, companies: true });
  const markers = useMemo(() => drawnMarkers(query.data, shown), [query.data, shown]);

  const mapBox = useMarkerMap(markers, {
    attributionLink: m.map_attribution_link(),
    copyrightUrl: OSM_COPYRIGHT_URL,
    onOpen: (href) => {
      const target = markerTarget(href);
      if (target) void navigate(target);
    },
    onExternalLink: openExternal,
  });

  return (
    <div className={styles.page}>
      <header className={styles.header}>
        <div>
          <h1 className={styles.title}>{m.map_title()}</h1>
          <p className={styles.subtitle}>{m.map_subtitle()}</p>
        </div>
        <div className={styles.toggles}>
          <KindToggle
            colour={MARKER_COLOURS.person}
            label={m.map_toggle_people({ count: formatCount(query.data?.people.length ?? 0) })}
            pressed={shown.people}
            onToggle={() => setShown((s) => ({ ...s, people: !s.people }))}
          />
          <KindToggle
            colour={MARKER_COLOURS.company}
            label={m.map_toggle_companies({ count: formatCount(query.data?.companies.length ?? 0) })}
            pressed={shown.companies}
            onToggle={() => setShown((s) => ({ ...s, companies: !s.companies }))}
          />
        </div>
      </header>
      <div className={styles.mapBox}>
        <div ref={mapBox} className={styles.map} />
        {!query.isPending && markers.length === 0 && <p className={styles.overlay}>{m.map_empty()}</p>}
      </div>
      <p className={styles.legend}>
        <span>{m.map_legend_copyright()}</span>
        <span>{m.map_legend_cluster()}</span>
      </p>
    </div>
  );
}

function KindToggle({
  colour,
  label,
  pressed,
  onToggle,
}: {
  colour: string;
  label: string;
  pressed: boolean;
  onToggle: () => void;
}) {
  return (
    <button type="button" className={styles.toggle} aria-pressed={pressed} onClick={onToggle}>
      <span className={styles.swatch} style={{ background: colour }} aria-hidden="true" />
      {label}
    </button>
  );
}
