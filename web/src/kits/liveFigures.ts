/** The shell's live figures (and the screens reading the same queries) are allowed to be a minute old. */
export const LIVE_STALE_MS = 60_000;
