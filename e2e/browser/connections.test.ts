import { mkdirSync } from "node:fs";
import type { Browser, BrowserContext } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, inject, it } from "vitest";
import { launchChromium, openPage } from "./chromium";
import { repoRoot } from "./processes";
import { signedInContext, signUpUser, type TestUser } from "./session";

const webUrl = inject("webUrl");
const apiUrl = inject("apiUrl");
const artifacts = `${repoRoot}e2e/artifacts`;

let browser: Browser;
let context: BrowserContext;
let user: TestUser;

beforeAll(async () => {
  browser = await launchChromium();
  mkdirSync(artifacts, { recursive: true });
});

afterAll(async () => {
  await browser?.close();
});

beforeEach(async () => {
  user = await signUpUser(apiUrl, webUrl, "Carla Konten");
  context = await signedInContext(browser, user, { locale: "de-DE", viewport: { width: 1280, height: 900 } });
});

afterEach(async () => {
  await context.close();
});

describe("connected-accounts page in the browser build", () => {
  it("connects a Google account through the consent step and greets the user back with a toast", async () => {
    const { page, errors } = await openPage(context);
    await page.goto(`${webUrl}/settings/konten`);
    await expect.poll(() => page.locator("h1").textContent()).toBe("Verbundene Konten");
    await expect.poll(() => page.getByText("Noch kein Konto verbunden.").count()).toBe(1);
    // WhatsApp links only through the desktop program.
    await expect.poll(() => page.getByText("Native App nötig").count()).toBe(1);

    await page.getByRole("button", { name: "Konto verbinden" }).click();
    await page.getByRole("button", { name: "Privat" }).click();
    await page.getByRole("button", { name: "Mit Google verbinden" }).click();
    await page.waitForURL((url) => url.origin === apiUrl && url.pathname === "/dev/google/authorize");
    const email = `carla-${Date.now()}@gmail.example`;
    await page.getByLabel("E-Mail").fill(email);
    await page.getByLabel("Name").fill("Carla Konten");
    await page.getByRole("button", { name: "Zulassen" }).click();

    await page.waitForURL((url) => url.origin === webUrl && url.pathname === "/settings/konten");
    await expect.poll(() => page.getByText("Google-Konto verbunden.").count()).toBe(1);
    // The outcome leaves the address, so a reload shows no second toast.
    await expect.poll(() => new URL(page.url()).search).toBe("");
    await expect.poll(() => page.getByRole("link", { name: email }).count()).toBe(1);
    await expect.poll(() => page.getByText(/privat · nur ich · contacts/).count()).toBe(1);
    await page.screenshot({ path: `${artifacts}/connections-browser.png`, fullPage: true });
    expect(errors).toEqual([]);
  });

  it("brings a declined consent back as an error toast and stores nothing", async () => {
    const { page } = await openPage(context);
    await page.goto(`${webUrl}/settings/konten`);
    await page.getByRole("button", { name: "Konto verbinden" }).click();
    await page.getByRole("button", { name: "Mit Google verbinden" }).click();
    await page.waitForURL((url) => url.pathname === "/dev/google/authorize");
    await page.getByRole("button", { name: "Ablehnen" }).click();
    await page.waitForURL((url) => url.origin === webUrl && url.pathname === "/settings/konten");
    await expect.poll(() => page.getByText("Verbindung abgebrochen.").count()).toBe(1);
    await expect.poll(() => page.getByText("Noch kein Konto verbunden.").count()).toBe(1);
  });
});
