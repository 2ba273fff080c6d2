/** A whole-page load, so that the session check and the caches start afresh. */
export function loadAsNewPage(path: string): void {
  window.location.assign(path);
}
