import type { Browser, BrowserContext, Page, Route } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, inject, it } from "vitest";
import { launchChromium, openPage } from "./chromium";
import { SESSION_TOKEN_KEY, signedInContext, signInDemoUser, signUpUser, type TestUser } from "./session";

// What the screens tell while answers are late, refused or missing, and what is left after a sign-out.

const webUrl = inject("webUrl");
const apiUrl = inject("apiUrl");
const ANNA = "anna.becker@nordlicht.example";
const UNREACHABLE = "Pylo erreicht den Server nicht. Prüfe deine Verbindung und versuche es erneut.";

let browser: Browser;
let context: BrowserContext | undefined;

beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => browser?.close());
afterEach(async () => {
  await context?.close();
  context = undefined;
});

const isRpc = (procedure: string) => (url: URL) => url.pathname === `/api/v1/rpc/${procedure}`;
const pagerText = (page: Page) => page.getByRole("navigation", { name: "Personen" }).textContent();

async function signInThroughForm(page: Page, user: TestUser) {
  await page.goto(`${webUrl}/login`);
  await page.getByLabel("E-Mail").fill(user.email);
  await page.getByLabel("Passwort", { exact: true }).fill(user.password);
  await Promise.all([page.waitForEvent("load"), page.getByRole("button", { name: "Anmelden", exact: true }).click()]);
  await page.waitForURL((url) => url.pathname === "/netzwerk");
}

describe("paging", () => {
  it("tells the range of the rows on screen while the next page loads, then shows it from the top", async () => {
    const token = await signInDemoUser(apiUrl, webUrl, inject("apiDbPath"), ANNA);
    context = await signedInContext(browser, { token }, { locale: "de-DE", viewport: { width: 1440, height: 900 } });
    const { page } = await openPage(context);
    await page.goto(`${webUrl}/netzwerk?sort=name`);
    await page.locator("tbody tr").first().waitFor();
    await expect.poll(() => pagerText(page)).toMatch(/^1–50 von/);

    // The second page is held at the server's door until the test lets it through.
    const held: Route[] = [];
    await page.route(isRpc("people/list"), (route) => void held.push(route));
    await page.locator("main").evaluate((main) => main.scrollTo({ top: main.scrollHeight }));
    await page.getByRole("button", { name: "Nächste Seite" }).click();
    await expect.poll(() => held.length).toBe(1);
    expect(await pagerText(page)).toMatch(/^1–50 von/);
    expect(await page.locator("[aria-busy=true] tbody").count()).toBe(1);
    expect(await page.getByRole("button", { name: "Nächste Seite" }).isDisabled()).toBe(true);

    await page.unroute(isRpc("people/list"));
    await held[0]!.continue();
    await expect.poll(() => pagerText(page)).toMatch(/^51–100 von/);
    expect(await page.locator("[aria-busy=true]").count()).toBe(0);
    const tableTop = await page.locator("main table").evaluate((t) => t.getBoundingClientRect().top);
    expect(tableTop).toBeGreaterThanOrEqual(0);
    expect(tableTop).toBeLessThan(900);
  });
});

describe("a session the server no longer knows", () => {
  it("leads to the sign-in with one message, and nothing of the screen stays", async () => {
    const user = await signUpUser(apiUrl, webUrl, "Ablauf Test");
    context = await signedInContext(browser, user, { locale: "de-DE" });
    const { page } = await openPage(context);
    await page.goto(`${webUrl}/netzwerk`);
    await page.getByRole("button", { name: /^Sortieren/ }).waitFor();
    // The screen's own first reads must be answered first: one still on its way after the session
    // ends would take the user to the sign-in before the sort does.
    await page.waitForLoadState("networkidle");

    const ended = await fetch(`${apiUrl}/api/auth/sign-out`, {
      method: "POST",
      headers: { authorization: `Bearer ${user.token}`, origin: webUrl, "content-type": "application/json" },
      body: "{}",
    });
    expect(ended.status).toBe(200);
    await page.getByRole("button", { name: /^Sortieren/ }).click();
    await page.getByRole("menuitemradio", { name: "Name (A–Z)" }).click();

    await page.waitForURL((url) => url.pathname === "/login");
    expect(new URL(page.url()).searchParams.get("redirect")).toBe("/netzwerk?sort=name");
    await expect
      .poll(() => page.getByText("Deine Sitzung ist abgelaufen. Bitte melde dich erneut an.").count())
      .toBe(1);
    await page.getByRole("button", { name: "Anmelden", exact: true }).waitFor();
    expect(await page.locator("table, [data-sync-dock]").count()).toBe(0);
    expect(await page.evaluate((key) => localStorage.getItem(key), SESSION_TOKEN_KEY)).toBeNull();
  }, 60_000);
});

describe("without the server", () => {
  it("a failed sign-out says so in the user's language and keeps the user signed in", async () => {
    const user = await signUpUser(apiUrl, webUrl, "Offline Olga");
    context = await signedInContext(browser, user, { locale: "de-DE" });
    const { page } = await openPage(context);
    await page.goto(`${webUrl}/netzwerk`);
    await page.getByRole("button", { name: /^Sortieren/ }).waitFor();
    await page.route("**/api/auth/**", (route) => route.abort("internetdisconnected"));
    await page.getByRole("button", { name: "Offline Olga" }).click();
    await page.getByRole("menuitemradio", { name: "Abmelden" }).click();
    await expect.poll(() => page.getByText(UNREACHABLE).count()).toBe(1);
    expect(await page.getByText("Failed to fetch").count()).toBe(0);
    expect(new URL(page.url()).pathname).toBe("/netzwerk");
  });

  it("Continue with Google says so in the user's language", async () => {
    context = await browser.newContext({ locale: "de-DE" });
    const { page } = await openPage(context);
    await page.goto(`${webUrl}/login`);
    await page.getByRole("button", { name: "Weiter mit Google" }).waitFor();
    await page.route("**/api/auth/**", (route) => route.abort("internetdisconnected"));
    await page.getByRole("button", { name: "Weiter mit Google" }).click();
    await expect.poll(() => page.getByText(UNREACHABLE).count()).toBeGreaterThan(0);
    expect(await page.getByText("Failed to fetch").count()).toBe(0);
  });
});

describe("after a sign-out", () => {
  it("Back shows the sign-in, not the last user's screen, and the user's stored choices are gone", async () => {
    const user = await signUpUser(apiUrl, webUrl, "Zurück Zora");
    context = await browser.newContext({ locale: "de-DE" });
    const { page } = await openPage(context);
    await signInThroughForm(page, user);
    await page.getByRole("button", { name: /^Sortieren/ }).waitFor();

    await page.getByRole("button", { name: "Zurück Zora" }).click();
    await page.getByRole("menuitemradio", { name: "Abmelden" }).click();
    await page.waitForURL((url) => url.pathname === "/login");
    const stored = await page.evaluate(() => Object.keys(localStorage).filter((key) => key.startsWith("pylo.")));
    expect(stored.filter((key) => !["pylo.ui", "pylo.locale", "pylo.locale.choice"].includes(key))).toEqual([]);

    await page.goBack();
    await page.waitForURL((url) => url.pathname === "/login");
    await page.getByRole("button", { name: "Anmelden", exact: true }).waitFor();
    expect(await page.locator("table, [data-sync-dock]").count()).toBe(0);
    expect(await page.getByText("Zurück Zora").count()).toBe(0);
  });
});

describe("an unknown invitation", () => {
  it("is asked for once: a 404 is the answer", async () => {
    const user = await signUpUser(apiUrl, webUrl, "Einlad Ina");
    context = await signedInContext(browser, user, { locale: "de-DE" });
    const { page } = await openPage(context);
    let asked = 0;
    await page.route(isRpc("team/preview"), (route) => {
      asked += 1;
      return route.continue();
    });
    await page.goto(`${webUrl}/einladung/gibt-es-nicht`);
    await page.getByText("Diese Einladung gibt es nicht.").waitFor();
    expect(asked).toBe(1);
  });
});
