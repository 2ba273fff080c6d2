import type { Browser, BrowserContext } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, inject, it } from "vitest";
import { launchChromium, openPage } from "./chromium";
import { signedInContext, signInDemoUser } from "./session";

// The ask, signals and reports screens in the browser build: built-in content, no server calls
// beyond the shell's own.

const webUrl = inject("webUrl");
const apiUrl = inject("apiUrl");

let browser: Browser;
let context: BrowserContext;
let token: string;

beforeAll(async () => {
  browser = await launchChromium();
  token = await signInDemoUser(apiUrl, webUrl, inject("apiDbPath"), "anna.becker@nordlicht.example");
});
afterAll(async () => browser?.close());

afterEach(async () => context.close());

async function open(path: string, locale: "de-DE" | "en-US" = "de-DE") {
  context = await signedInContext(browser, { token }, { locale, viewport: { width: 1440, height: 900 } });
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: webUrl });
  const { page, errors } = await openPage(context);
  await page.goto(webUrl + path);
  return { page, errors };
}

describe("preview screens", () => {
  it("ask: answers after a moment and copies the answer to the clipboard", async () => {
    const { page, errors } = await open("/ask");
    const composer = page.getByRole("textbox", { name: "Nachricht" });
    await composer.waitFor();
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Nachricht");
    await composer.fill("Wer kennt jemanden bei Kranich?");
    await composer.press("Enter");
    await page.getByText("Denkt nach …").waitFor();
    await page.getByRole("button", { name: "Nachgedacht: 7s" }).waitFor();
    await page.getByRole("button", { name: "Antwort kopieren" }).click();
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    expect(copied).toMatch(/^Das ist eine Demo/);
    expect(errors).toEqual([]);
  });

  it("signals: filters the sample by tab", async () => {
    const { page, errors } = await open("/signale");
    await page.getByRole("tab", { name: /^Alle/ }).waitFor();
    expect(await page.getByRole("article").count()).toBe(5);
    await page.getByRole("tab", { name: /^Geburtstage/ }).click();
    expect(await page.getByRole("article").count()).toBe(1);
    expect(errors).toEqual([]);
  });

  it("reports: shows the announcement in English", async () => {
    const { page, errors } = await open("/berichte", "en-US");
    await page.getByRole("heading", { name: "Reports" }).waitFor();
    await page.getByText("Reports on network growth and team activity are coming.").waitFor();
    expect(errors).toEqual([]);
  });
});
