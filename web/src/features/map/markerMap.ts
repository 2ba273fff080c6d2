import L from "leaflet";
import "leaflet.markercluster";
import "leaflet/dist/leaflet.css";
import "leaflet.markercluster/dist/MarkerCluster.css";
import "leaflet.markercluster/dist/MarkerCluster.Default.css";
import type { MapMarker } from "@pylo/contract";
import {
  CLUSTER_RADIUS_PX,
  escapeHtml,
  FIT_MAX_ZOOM,
  FIT_PADDING,
  MARKER_COLOURS,
  markerCorners,
  popupHtml,
  START_CENTER,
  START_ZOOM,
  TILE_MAX_ZOOM,
  TILE_URL,
} from "./mapModel";
import styles from "./MapPage.module.css";

export interface MarkerMap {
  /** Replaces the markers and fits the view to them (the start view when there are none). */
  show(markers: readonly MapMarker[]): void;
  /** Takes the element's new size; a map first laid out at no size fits its markers again. */
  resize(): void;
  destroy(): void;
}

export interface MarkerMapOptions {
  attributionLink: string;
  copyrightUrl: string;
  onOpen(href: string): void;
  /** Links in the map (the attribution) open outside the client. */
  onExternalLink(url: string): void;
}

const markerIcon = (kind: MapMarker["kind"]) =>
  L.divIcon({
    className: styles.marker,
    html: `<span style="background:${MARKER_COLOURS[kind]}"></span>`,
    iconSize: [14, 14],
    iconAnchor: [7, 7],
  });

/** A tile map with one cluster layer on `element`; the markers are replaced as a whole. */
export function createMarkerMap(element: HTMLElement, options: MarkerMapOptions): MarkerMap {
  const map = L.map(element, { scrollWheelZoom: true, worldCopyJump: true }).setView(START_CENTER, START_ZOOM);
  map.attributionControl.setPrefix(false);
  L.tileLayer(TILE_URL, {
    maxZoom: TILE_MAX_ZOOM,
    attribution: `© <a href="${escapeHtml(options.copyrightUrl)}">${escapeHtml(options.attributionLink)}</a>`,
  }).addTo(map);
  const icons = { person: markerIcon("person"), company: markerIcon("company") };

  const onLinkClick = (event: MouseEvent) => {
    const link = (event.target as Element | null)?.closest?.("a[href]");
    if (!(link instanceof HTMLAnchorElement) || !/^https?:/.test(link.href)) return;
    event.preventDefault();
    options.onExternalLink(link.href);
  };
  map.attributionControl.getContainer()?.addEventListener("click", onLinkClick);

  let bounds: L.LatLngBounds | undefined;
  let laidOut = element.clientWidth > 0 && element.clientHeight > 0;
  const fit = () => {
    if (bounds) map.fitBounds(bounds.pad(FIT_PADDING), { maxZoom: FIT_MAX_ZOOM, animate: false });
    else map.setView(START_CENTER, START_ZOOM, { animate: false });
  };

  // Each set of markers gets a fresh cluster layer: dropping the old one from the map is quick,
  // clearing thousands of markers out of it one by one is not. One popup and one click handler
  // per layer keep the markers light.
  let shown = new Map<L.Layer, MapMarker>();
  const clusterLayer = () =>
    L.markerClusterGroup({ maxClusterRadius: CLUSTER_RADIUS_PX, showCoverageOnHover: false })
      .bindPopup((layer) => popupHtml(shown.get(layer)!))
      .on("click", (event) => {
        const marker = shown.get((event as L.LeafletMouseEvent & { layer: L.Layer }).layer);
        if (marker) options.onOpen(marker.href);
      });
  let clusters = clusterLayer().addTo(map);

  return {
    show(markers) {
      map.removeLayer(clusters);
      clusters = clusterLayer();
      const layers = markers.map((m) => L.marker(L.latLng(m.lat, m.lng), { icon: icons[m.kind], title: m.label }));
      shown = new Map(layers.map((layer, i) => [layer, markers[i]!]));
      const corners = markerCorners(markers);
      bounds = corners && L.latLngBounds(corners);
      // The view first, so that the clusters are made once, for the zoom they are seen at. The
      // layer goes on the map before the markers: off the map it checks each new marker against
      // all it holds, quadratic in their number. Nothing listens for each marker's "layeradd".
      fit();
      clusters.addTo(map).addLayers(layers, true);
    },
    resize() {
      map.invalidateSize({ pan: false });
      const wasLaidOut = laidOut;
      laidOut = element.clientWidth > 0 && element.clientHeight > 0;
      if (laidOut && !wasLaidOut) fit();
    },
    destroy() {
      map.attributionControl.getContainer()?.removeEventListener("click", onLinkClick);
      map.remove();
    },
  };
}
