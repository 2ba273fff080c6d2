import { localeCookie, platformStorage, type LocaleCookie, type PlatformStorage } from "../platform";

export const LOCALES = ["de", "en"] as const;
export type Locale = (typeof LOCALES)[number];
export type LocaleChoice = Locale | "auto";

/** 400 days, the longest lifetime browsers grant a cookie. */
export const LOCALE_MAX_AGE_SECONDS = 34_560_000;
export const LOCALE_CHOICE_KEY = "pylo.locale.choice";

function asLocale(value: string | null | undefined): Locale | null {
  const lower = value?.toLowerCase();
  return LOCALES.find((locale) => locale === lower) ?? null;
}

/** Stored cookie first, then the browser's languages in their order, then German. */
export function resolveLocale(cookie: string | null, languages: readonly string[]): Locale {
  const fromCookie = asLocale(cookie);
  if (fromCookie) return fromCookie;
  for (const language of languages) {
    const match = asLocale(language) ?? asLocale(language.split("-")[0]);
    if (match) return match;
  }
  return "de";
}

interface LocaleEnvironment {
  cookie: LocaleCookie;
  storage: PlatformStorage;
  languages(): readonly string[];
  reload(): void;
}

export function createLocaleController({ cookie, storage, languages, reload }: LocaleEnvironment) {
  let current: Locale | undefined;

  /** The locale of this page load: resolved once, and the cookie renewed so it stays 400 days. */
  function currentLocale(): Locale {
    if (current === undefined) {
      current = resolveLocale(cookie.read(), languages());
      cookie.write(current, LOCALE_MAX_AGE_SECONDS);
    }
    return current;
  }

  function setLocale(locale: Locale): void {
    cookie.write(locale, LOCALE_MAX_AGE_SECONDS);
    if (locale !== currentLocale()) reload();
  }

  /** What the language page shows as selected: the stored choice when it is a locale. */
  function storedChoice(): LocaleChoice {
    const stored = storage.get(LOCALE_CHOICE_KEY);
    return stored === "de" || stored === "en" ? stored : "auto";
  }

  function choose(choice: LocaleChoice): void {
    if (choice === "auto") {
      storage.remove(LOCALE_CHOICE_KEY);
      cookie.clear();
      reload();
      return;
    }
    storage.set(LOCALE_CHOICE_KEY, choice);
    setLocale(choice);
  }

  return { currentLocale, setLocale, storedChoice, choose };
}

const controller = createLocaleController({
  cookie: localeCookie,
  storage: platformStorage,
  languages: () => navigator.languages ?? [],
  reload: () => window.location.reload(),
});

export const currentLocale = controller.currentLocale;
export const setLocale = controller.setLocale;
export const storedLocaleChoice = controller.storedChoice;
export const chooseLocale = controller.choose;
