interface ImportMetaEnv {
  /** The map tile service's address before "/{z}/{x}/{y}.png", with "{s}" for its subdomains (env TILE_HOST). */
  readonly PYLO_TILE_HOST: string;
  /** The OpenStreetMap website the attribution links to (env OSM_SITE). */
  readonly PYLO_OSM_SITE: string;
}
