import { ORPCError } from "@orpc/client";
import { afterEach, describe, expect, it } from "vitest";
import { BUILTIN_FIELD_KEYS, paramNames, SERVER_ERRORS } from "@pylo/contract";
import deSource from "../../messages/de.json?raw";
import enSource from "../../messages/en.json?raw";
import { currentLocale, m, type Locale } from "../messages";
import { overwriteGetLocale } from "../messages/paraglide/runtime.js";
import { authErrorText, errorText } from "./errorText";

const files: Record<Locale, Record<string, unknown>> = { de: JSON.parse(deSource), en: JSON.parse(enSource) };
const byKey = m as unknown as Record<string, (inputs: Record<string, string>, options: { locale: Locale }) => string>;

// Each value as its own name in braces, so a rendered message shows where it puts which value.
const placeholders = (text: string) => Object.fromEntries(paramNames(text).map((name) => [name, `{${name}}`]));

describe("every reason the server refuses with", () => {
  it.each(Object.entries(SERVER_ERRORS))("%s has a German and an English message", (reason, [, german]) => {
    const key = `server_${reason}`;
    // Paraglide falls back to German for a key English lacks, so the files themselves are read.
    expect(files.de[key], "German").toBeTypeOf("string");
    expect(files.en[key], "English").toBeTypeOf("string");
    const values = placeholders(german);
    // The client's German is the server's, so the two never tell a German user different things.
    expect(byKey[key]!(values, { locale: "de" })).toBe(german);
    const english = byKey[key]!(values, { locale: "en" });
    expect(english).not.toBe(german);
    expect(paramNames(english).sort()).toEqual(paramNames(german).sort());
  });

  it.each(BUILTIN_FIELD_KEYS)("the built-in field %s has a name in both languages", (key) => {
    expect(files.de[`field_builtin_${key}`], "German").toBeTypeOf("string");
    expect(files.en[`field_builtin_${key}`], "English").toBeTypeOf("string");
  });
});

describe("a refusal's text", () => {
  afterEach(() => overwriteGetLocale(currentLocale));
  const FALLBACK = "Speichern fehlgeschlagen.";
  const refused = (reason: string, params: Record<string, unknown>, message = "Deutscher Text des Servers.") =>
    new ORPCError("BAD_REQUEST", { message, data: { reason, params } });

  it.each<[string, Locale, unknown, string]>([
    [
      "a reason is said in English",
      "en",
      refused("merge_own_only", {}, "Zusammenführen geht nur mit eigenen Kontakten."),
      "You can only merge your own contacts.",
    ],
    ["... and in German", "de", refused("connection_missing", {}), "Diese Verbindung gibt es nicht."],
    ["a number goes in as it came", "en", refused("list_pins_max", { max: 5 }), "You can pin at most 5 lists."],
    [
      "a built-in field by the client's name for it",
      "en",
      refused("rule_needs_number", { field: { fieldKey: "score", label: "Beziehung" } }),
      "The condition “Relationship” needs a number as its value.",
    ],
    [
      "a custom attribute by the label its users gave",
      "en",
      refused("rule_needs_date", { field: { fieldKey: "custom.825e0a1c", label: "Vertragsende" } }),
      "The condition “Vertragsende” needs a date as its value.",
    ],
    [
      "a reason this client does not know yet: the server's text",
      "en",
      refused("a_reason_from_a_newer_server", {}, "Das kann dieser Client noch nicht."),
      "Das kann dieser Client noch nicht.",
    ],
    [
      "data of another shape: the server's text",
      "en",
      new ORPCError("BAD_REQUEST", { message: "Ungültig.", data: { issues: [] } }),
      "Ungültig.",
    ],
    ["no text and no reason: the screen's own", "en", new ORPCError("NOT_FOUND"), FALLBACK],
  ])("%s", (_reason, locale, error, expected) => {
    overwriteGetLocale(() => locale);
    expect(errorText(error, FALLBACK)).toBe(expected);
  });
});

describe("a refused sign-in's text", () => {
  afterEach(() => overwriteGetLocale(currentLocale));
  it.each<[string, Locale, { status: number; message?: string }, string]>([
    [
      "the rate limit in English, though the server's text is German",
      "en",
      { status: 429, message: "Zu viele Anmeldeversuche. Bitte warte ein paar Minuten und versuch es dann erneut." },
      "Too many sign-in attempts. Please wait a few minutes and try again.",
    ],
    [
      "another refusal keeps the server's text",
      "en",
      { status: 422, message: "User already exists" },
      "User already exists",
    ],
    ["one without text gets the screen's own", "en", { status: 500 }, "Anmeldung fehlgeschlagen."],
  ])("%s", (_reason, locale, error, expected) => {
    overwriteGetLocale(() => locale);
    expect(authErrorText(error, "Anmeldung fehlgeschlagen.")).toBe(expected);
  });
});
