// Test helper: the messages follow the page's resolved locale (jsdom reports en-US), so tests
// that read texts pin the language they expect.
import { afterAll, beforeAll } from "vitest";
import { currentLocale, type Locale } from "../messages";
import { overwriteGetLocale } from "../messages/paraglide/runtime.js";

export function withLocale(locale: Locale): void {
  beforeAll(() => overwriteGetLocale(() => locale));
  afterAll(() => overwriteGetLocale(currentLocale));
}

export function setLocaleForTest(locale: Locale): void {
  overwriteGetLocale(() => locale);
}
