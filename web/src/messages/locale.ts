import { localeCookie, platformStorage } from "../platform";

export const LOCALES = ["de", "en"] as const;
export type Locale = (typeof LOCALES)[number];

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

let current: Locale | undefined;

/** The locale of this page load: resolved once, and the cookie renewed so it stays 400 days. */
export function currentLocale(): Locale {
  if (current === undefined) {
    current = resolveLocale(localeCookie.read(), navigator.languages ?? []);
    localeCookie.write(current, LOCALE_MAX_AGE_SECONDS);
  }
  return current;
}

export function setLocale(locale: Locale): void {
  localeCookie.write(locale, LOCALE_MAX_AGE_SECONDS);
  if (locale !== currentLocale()) window.location.reload();
}

export type LocaleChoice = Locale | "auto";

/** What the language page shows as selected: the stored choice when it is a locale. */
export function storedLocaleChoice(): LocaleChoice {
  const stored = platformStorage.get(LOCALE_CHOICE_KEY);
  return stored === "de" || stored === "en" ? stored : "auto";
}

export function chooseLocale(choice: LocaleChoice): void {
  if (choice === "auto") {
    platformStorage.remove(LOCALE_CHOICE_KEY);
    localeCookie.clear();
    window.location.reload();
    return;
  }
  platformStorage.set(LOCALE_CHOICE_KEY, choice);
  setLocale(choice);
}

/** Only for tests: forget this page load's locale. */
export function resetLocaleForTests(): void {
  current = undefined;
}
