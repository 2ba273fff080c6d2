import { platformStorage } from "./storage";
import type { LocaleCookie } from "./types";

const COOKIE_NAME = "PYLO_LOCALE";

export const browserLocaleCookie: LocaleCookie = {
  read() {
    for (const part of document.cookie.split(";")) {
      const [name, ...rest] = part.trim().split("=");
      if (name === COOKIE_NAME) return decodeURIComponent(rest.join("="));
    }
    return null;
  },
  write(value, maxAgeSeconds) {
    document.cookie = `${COOKIE_NAME}=${encodeURIComponent(value)}; path=/; max-age=${maxAgeSeconds}; SameSite=Lax`;
  },
  clear() {
    document.cookie = `${COOKIE_NAME}=; path=/; max-age=0; SameSite=Lax`;
  },
};

const STORAGE_KEY = "pylo.locale";

interface StoredEntry {
  value: string;
  expiresAt: number;
}

/**
 * The desktop program's scheme keeps no cookies, so the locale lives in storage with its own
 * expiry: read ignores (and drops) an entry past its time, exactly as a browser drops a cookie.
 */
export function storageLocaleCookie(now: () => number = Date.now): LocaleCookie {
  return {
    read() {
      const raw = platformStorage.get(STORAGE_KEY);
      if (raw === null) return null;
      let entry: Partial<StoredEntry> | null = null;
      try {
        entry = JSON.parse(raw) as Partial<StoredEntry>;
      } catch {
        entry = null;
      }
      if (
        !entry ||
        typeof entry.value !== "string" ||
        typeof entry.expiresAt !== "number" ||
        entry.expiresAt <= now()
      ) {
        platformStorage.remove(STORAGE_KEY);
        return null;
      }
      return entry.value;
    },
    write(value, maxAgeSeconds) {
      if (maxAgeSeconds <= 0) {
        platformStorage.remove(STORAGE_KEY);
        return;
      }
      const entry: StoredEntry = { value, expiresAt: now() + maxAgeSeconds * 1000 };
      platformStorage.set(STORAGE_KEY, JSON.stringify(entry));
    },
    clear() {
      platformStorage.remove(STORAGE_KEY);
    },
  };
}
