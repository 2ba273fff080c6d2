import { useEffect, useRef } from "react";
import type { MapMarker } from "@pylo/contract";
import { createMarkerMap, type MarkerMap, type MarkerMapOptions } from "./markerMap";

/**
 * One map for the life of the screen on the returned element: created once (a second set-up of
 * the same element is refused), resized with its element, given every new set of markers.
 */
export function useMarkerMap(markers: readonly MapMarker[], options: MarkerMapOptions) {
  const element = useRef<HTMLDivElement>(null);
  const map = useRef<MarkerMap | null>(null);
  const latest = useRef(options);
  useEffect(() => {
    latest.current = options;
  });

  useEffect(() => {
    const host = element.current;
    if (!host || map.current) return;
    const created = createMarkerMap(host, {
      ...latest.current,
      onOpen: (href) => latest.current.onOpen(href),
      onExternalLink: (url) => latest.current.onExternalLink(url),
    });
    map.current = created;
    // Sizes the map once the layout has settled, and again whenever the box changes size.
    const observer = new ResizeObserver(() => created.resize());
    observer.observe(host);
    return () => {
      observer.disconnect();
      created.destroy();
      map.current = null;
    };
  }, []);

  useEffect(() => {
    map.current?.show(markers);
  }, [markers]);

  return element;
}
