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
  const FALLBACK = "Anmeldung fehlgeschlagen.";
  // As the auth library answers: its code and its English text.
  const refused = (status: number, code: string, message: string) => ({ status, code, message });

  it.each<[string, Locale, { status?: number; code?: string; message?: string }, string]>([
    [
      "the rate limit in English, though the server's text is German",
      "en",
      { status: 429, message: "Zu viele Anmeldeversuche. Bitte warte ein paar Minuten und versuch es dann erneut." },
      "Too many sign-in attempts. Please wait a few minutes and try again.",
    ],
    [
      "an address already registered, in German rather than the library's English",
      "de",
      refused(422, "USER_ALREADY_EXISTS_USE_ANOTHER_EMAIL", "User already exists. Use another email."),
      "Für diese E-Mail-Adresse gibt es schon ein Konto. Melde dich an oder nimm eine andere Adresse.",
    ],
    [
      "... and in English in the client's own words",
      "en",
      refused(422, "USER_ALREADY_EXISTS_USE_ANOTHER_EMAIL", "User already exists. Use another email."),
      "There is already an account for this email address. Sign in or use another address.",
    ],
    [
      "a wrong password",
      "de",
      refused(401, "INVALID_EMAIL_OR_PASSWORD", "Invalid email or password"),
      "E-Mail oder Passwort ist falsch.",
    ],
    [
      "a password too short for the server",
      "de",
      refused(400, "PASSWORD_TOO_SHORT", "Password too short"),
      "Das Passwort braucht mindestens 8 Zeichen.",
    ],
    [
      "a password too long, which the form lets through",
      "en",
      refused(400, "PASSWORD_TOO_LONG", "Password too long"),
      "The password can have at most 128 characters.",
    ],
    [
      "an address the server finds invalid",
      "de",
      refused(400, "INVALID_EMAIL", "Invalid email"),
      "Bitte gib eine gueltige E-Mail-Adresse ein.",
    ],
    [
      "a code this client does not know: the screen's text, not the library's English",
      "de",
      refused(500, "FAILED_TO_CREATE_USER", "Failed to create user"),
      FALLBACK,
    ],
    [
      "a code named like a property every object has is still unknown",
      "de",
      refused(400, "constructor", "x"),
      FALLBACK,
    ],
    ["one without code or text gets the screen's own", "en", { status: 500 }, FALLBACK],
  ])("%s", (_reason, locale, error, expected) => {
    overwriteGetLocale(() => locale);
    expect(authErrorText(error, FALLBACK)).toBe(expected);
  });
});
