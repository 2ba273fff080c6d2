interface ImportMetaEnv {
  /** The API server's base address, fixed at build time (env API_BASE). */
  readonly PYLO_API_BASE: string;
  /** "desktop" in the build embedded in the desktop program, "browser" otherwise. */
  readonly PYLO_PLATFORM: "desktop" | "browser";
}
