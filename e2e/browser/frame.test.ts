import type { Browser, BrowserContext, Locator, Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, afterEach, describe, expect, inject, it } from "vitest";
import { launchChromium, openPage } from "./chromium";
import { signedInContext, signUpUser, type TestUser } from "./session";

const webUrl = inject("webUrl");

let browser: Browser;
let context: BrowserContext;
// The signed-in area needs a session; these tests are about the frame, so one user serves them all.
let user: TestUser;

beforeAll(async () => {
  [browser, user] = await Promise.all([launchChromium(), signUpUser(inject("apiUrl"), webUrl)]);
});

afterAll(async () => {
  await browser?.close();
});

beforeEach(async () => {
  context = await signedInContext(browser, user, { locale: "de-DE" });
});

afterEach(async () => {
  await context.close();
});

// What shows that a route's screen rendered: built screens by a landmark of their own, the rest by
// their placeholder.
function screenLandmark(page: Page, screen: string): Locator {
  if (screen === "/netzwerk") return page.getByRole("button", { name: /^Sortieren/ });
  if (screen === "/settings/konten") return page.getByRole("heading", { name: "Verbundene Konten" });
  if (screen === "/companies/$companyId") return page.getByText("Firma nicht gefunden.", { exact: true });
  if (screen === "/companies/dubletten") return page.getByRole("heading", { name: "Firmen-Dubletten" });
  return page.locator("main").getByText(`${screen} kommt bald.`, { exact: true });
}

function pathAndSearch(url: string): string {
  const { pathname, search } = new URL(url);
  return pathname + decodeURIComponent(search);
}

describe("routes and redirects", () => {
  it.each([
    { open: "/", lands: "/netzwerk", screen: "/netzwerk" },
    { open: "/konten?connect=google", lands: "/settings/konten?connect=google", screen: "/settings/konten" },
    { open: "/settings/", lands: "/settings/konten", screen: "/settings/konten" },
    { open: "/settings", lands: "/settings/konten", screen: "/settings/konten" },
    // A detail path replaces its list screen rather than nesting inside it.
    {
      open: "/companies/9b2f7c1e-0000-4000-8000-000000000001",
      lands: "/companies/9b2f7c1e-0000-4000-8000-000000000001",
      screen: "/companies/$companyId",
    },
    { open: "/companies/dubletten", lands: "/companies/dubletten", screen: "/companies/dubletten" },
  ])("$open ends on $lands", async ({ open, lands, screen }) => {
    const { page, errors } = await openPage(context);
    await page.goto(webUrl + open);
    await page.waitForURL((url) => pathAndSearch(url.href) === lands);
    await screenLandmark(page, screen).waitFor();
    // The made-up company is answered 404, which the browser reports on its console.
    expect(errors.filter((e) => !e.includes("404"))).toEqual([]);
  });

  it.each([
    "/netzwerk?limit=500",
    "/netzwerk?limit=0",
    "/companies?sort=%22strength%22",
    "/map?teamAccountId=%22keine-uuid%22",
    "/legal-companies?offset=-1",
  ])("%s fails its search validation and shows the error view", async (open) => {
    const { page } = await openPage(context);
    await page.goto(webUrl + open);
    await expect.poll(() => page.locator("body").textContent()).toContain("Something went wrong!");
    expect(await page.locator("main").count()).toBe(0);
  });

  it("an unknown path shows the not-found view", async () => {
    const { page } = await openPage(context);
    await page.goto(`${webUrl}/gibt-es-nicht`);
    // The client's own view, inside the shell with its navigation, not the router's bare text.
    await expect.poll(() => page.locator("[data-not-found] h1").textContent()).toBe("Diese Seite gibt es nicht.");
    expect(await page.locator("nav a[href]").count()).toBeGreaterThan(0);
  });
});

describe("language", () => {
  it("follows the browser, keeps a choice across reloads, and the automatic option follows the browser again", async () => {
    await context.close();
    context = await signedInContext(browser, user, { locale: "en-GB" });
    const { page, errors } = await openPage(context);
    await page.goto(`${webUrl}/settings/sprache`);
    await expect.poll(() => page.locator("h1").textContent()).toBe("Language");
    await expect.poll(() => page.getByText("Currently detected: en").count()).toBe(1);
    // The detected language is written at once, so it stays until cleared.
    expect((await context.cookies()).find((c) => c.name === "PYLO_LOCALE")?.value).toBe("en");

    await Promise.all([page.waitForEvent("load"), page.getByRole("button", { name: "Deutsch" }).click()]);
    await expect.poll(() => page.locator("h1").textContent()).toBe("Sprache");
    expect(await page.evaluate(() => localStorage.getItem("pylo.locale.choice"))).toBe("de");
    expect(await page.getByRole("button", { name: "Deutsch" }).getAttribute("aria-pressed")).toBe("true");
    const cookie = (await context.cookies()).find((c) => c.name === "PYLO_LOCALE");
    expect(cookie?.value).toBe("de");
    // Kept for 400 days, give or take the test's own run time.
    expect(cookie!.expires - Date.now() / 1000).toBeGreaterThan(34_560_000 - 600);

    await page.reload();
    await expect.poll(() => page.locator("h1").textContent()).toBe("Sprache");

    await Promise.all([page.waitForEvent("load"), page.getByRole("button", { name: /Automatisch/ }).click()]);
    await expect.poll(() => page.locator("h1").textContent()).toBe("Language");
    expect(await page.evaluate(() => localStorage.getItem("pylo.locale.choice"))).toBeNull();
    expect(errors).toEqual([]);
  });

  it("choosing the language already shown does not reload", async () => {
    const { page } = await openPage(context);
    await page.goto(`${webUrl}/settings/sprache`);
    await expect.poll(() => page.locator("h1").textContent()).toBe("Sprache");
    await page.evaluate(() => ((window as unknown as { marker: boolean }).marker = true));
    await page.getByRole("button", { name: "Deutsch" }).click();
    await expect.poll(() => page.getByRole("button", { name: "Deutsch" }).getAttribute("aria-pressed")).toBe("true");
    expect(await page.evaluate(() => (window as unknown as { marker?: boolean }).marker)).toBe(true);
  });
});

describe("UI store", () => {
  it("a stored dark theme applies from the first render", async () => {
    const { page } = await openPage(context);
    await context.addInitScript(() =>
      localStorage.setItem("pylo.ui", JSON.stringify({ state: { theme: "dark" }, version: 0 })),
    );
    await page.goto(`${webUrl}/heute`);
    await expect.poll(() => page.evaluate(() => document.documentElement.dataset.theme)).toBe("dark");
    const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    expect(background).toBe("rgb(19, 20, 23)");
  });
});
