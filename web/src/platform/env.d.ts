interface ImportMetaEnv {
  /** The API server's base address, fixed at build time (env API_BASE). */
  readonly PYLO_API_BASE: string;
  /** The web client's public address for links shared with others (env WEB_PUBLIC_URL); empty: the page's origin. */
  readonly PYLO_WEB_PUBLIC_URL: string;
  /** "desktop" in the build embedded in the desktop program, "browser" otherwise. */
  readonly PYLO_PLATFORM: "desktop" | "browser";
}
