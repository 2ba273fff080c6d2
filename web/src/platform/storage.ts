import type { PlatformStorage } from "./types";

// Storage can throw (quota, storage disabled); a failed write must not take a screen down.
export const platformStorage: PlatformStorage = {
  get(key) {
    try {
      return window.localStorage.getItem(key);
    } catch {
      return null;
    }
  },
  set(key, value) {
    try {
      window.localStorage.setItem(key, value);
    } catch {
      // Nothing sensible to do: the value just isn't kept.
    }
  },
  remove(key) {
    try {
      window.localStorage.removeItem(key);
    } catch {
      // As above.
    }
  },
};
