import { describe, expect, it, vi } from "vitest";
import { m } from ".";
import { createLocaleController, LOCALE_CHOICE_KEY, resolveLocale } from "./locale";

describe("resolveLocale", () => {
  it.each([
    { cookie: "EN", languages: ["de-DE"], expected: "en" },
    { cookie: "de", languages: ["en-US"], expected: "de" },
    { cookie: "fr", languages: ["en-GB"], expected: "en" },
    { cookie: null, languages: ["fr-FR", "en-GB"], expected: "en" },
    { cookie: null, languages: ["fr-FR"], expected: "de" },
    { cookie: null, languages: ["de-AT", "en"], expected: "de" },
    { cookie: null, languages: ["EN-us"], expected: "en" },
    { cookie: null, languages: [], expected: "de" },
  ])("cookie $cookie, browser $languages → $expected", ({ cookie, languages, expected }) => {
    expect(resolveLocale(cookie, languages)).toBe(expected);
  });
});

function setup({ cookie = null as string | null, choice = null as string | null, languages = ["de-DE"] } = {}) {
  let stored = cookie;
  const writes: [string, number][] = [];
  const storage = new Map<string, string>(choice === null ? [] : [[LOCALE_CHOICE_KEY, choice]]);
  const reload = vi.fn();
  const controller = createLocaleController({
    cookie: {
      read: () => stored,
      write: (value, maxAge) => {
        stored = value;
        writes.push([value, maxAge]);
      },
      clear: () => {
        stored = null;
      },
    },
    storage: {
      get: (key) => storage.get(key) ?? null,
      set: (key, value) => void storage.set(key, value),
      remove: (key) => void storage.delete(key),
    },
    languages: () => languages,
    reload,
  });
  return { controller, writes, reload, storage, cookie: () => stored };
}

describe("locale controller", () => {
  it("writes the cookie for 400 days on the first load, even without a choice", () => {
    const { controller, writes } = setup({ languages: ["en-GB"] });
    expect(controller.currentLocale()).toBe("en");
    controller.currentLocale();
    expect(writes).toEqual([["en", 34_560_000]]);
  });

  it("choosing the language already shown stores the choice and does not reload", () => {
    const { controller, reload, storage } = setup({ cookie: "en" });
    controller.currentLocale();
    controller.choose("en");
    expect(storage.get(LOCALE_CHOICE_KEY)).toBe("en");
    expect(reload).not.toHaveBeenCalled();
  });

  it("choosing another language writes the cookie and reloads", () => {
    const { controller, reload, cookie } = setup({ cookie: "de" });
    controller.currentLocale();
    controller.choose("en");
    expect(cookie()).toBe("en");
    expect(reload).toHaveBeenCalledOnce();
  });

  it("the automatic option clears choice and cookie and always reloads", () => {
    const { controller, reload, storage, cookie } = setup({ cookie: "en", choice: "en" });
    controller.choose("auto");
    expect(storage.has(LOCALE_CHOICE_KEY)).toBe(false);
    expect(cookie()).toBeNull();
    expect(reload).toHaveBeenCalledOnce();
  });

  it.each([
    { choice: "de", shown: "de" },
    { choice: "en", shown: "en" },
    { choice: "fr", shown: "auto" },
    { choice: null, shown: "auto" },
  ])("stored choice $choice shows $shown as selected", ({ choice, shown }) => {
    expect(setup({ choice }).controller.storedChoice()).toBe(shown);
  });
});

describe("messages", () => {
  it.each([
    { locale: "de", text: "„Acme“ löschen?" },
    { locale: "en", text: "Delete “Acme”?" },
  ] as const)("quote the name typographically in $locale", ({ locale, text }) => {
    expect(m.confirm_delete_named_title({ name: "Acme" }, { locale })).toBe(text);
  });
});
