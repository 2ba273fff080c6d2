import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, inject, it } from "vitest";
import { launchChromium, openPage } from "./chromium";
import { callProcedure, signedInContext, signInDemoUser } from "./session";

// Lists in the browser build against the real server and its demo data, as the second demo user.

const webUrl = inject("webUrl");
const apiUrl = inject("apiUrl");
const JONAS = "jonas.weber@nordlicht.example";

let browser: Browser;
let context: BrowserContext;
let token: string;

interface Summary {
  id: string;
  name: string;
  kind: string;
  size: number;
  isPinned: boolean;
  sharedTeams: { accountId: string }[];
}
const rpc = <T>(procedure: string, input: unknown) => callProcedure<T>(apiUrl, token, procedure, input);
const listNamed = async (name: string) =>
  (await rpc<Summary[]>("lists/list", { filter: "all" })).find((l) => l.name === name);

beforeAll(async () => {
  browser = await launchChromium();
  token = await signInDemoUser(apiUrl, webUrl, inject("apiDbPath"), JONAS);
});
afterAll(async () => browser?.close());

beforeEach(async () => {
  context = await signedInContext(browser, { token }, { locale: "de-DE", viewport: { width: 1440, height: 900 } });
});
afterEach(async () => context.close());

async function open(path: string) {
  const { page, errors } = await openPage(context);
  await page.goto(webUrl + path);
  return { page, errors };
}

async function startWizard(page: Page, subject: string, mode: string) {
  await page.getByRole("button", { name: "Liste erstellen" }).first().click();
  await page.waitForURL(/\/listen\/erstellen$/);
  await page.getByText("Schritt 1 von 3").waitFor();
  await page.getByRole("button", { name: new RegExp(`^${subject}`) }).click();
  await page.getByText("Schritt 2 von 3").waitFor();
  await page.getByRole("button", { name: new RegExp(`^${mode}`) }).click();
  await page.getByText("Schritt 3 von 3").waitFor();
}

describe("lists overview and creation", () => {
  it("lists the user's lists with their kind and size", async () => {
    const { page, errors } = await open("/listen");
    const row = page.getByRole("row", { name: /Recruiting Pipeline/ });
    await row.waitFor();
    const seeded = (await listNamed("Recruiting Pipeline"))!;
    await expect.poll(() => row.textContent()).toContain(String(seeded.size));
    await expect.poll(() => row.textContent()).toContain("Gespeicherte Liste");
    expect(errors).toEqual([]);
  });

  it("creates a manual list with Enter in the name field", async () => {
    const { page, errors } = await open("/listen");
    await startWizard(page, "Personen", "Manuelle Liste");
    await page.getByLabel("Name", { exact: true }).fill("E2E Manuell");
    await page.getByLabel("Name", { exact: true }).press("Enter");
    await page.waitForURL(/\/listen\/[0-9a-f-]{36}$/);
    const created = (await listNamed("E2E Manuell"))!;
    expect([created.kind, created.size]).toEqual(["static", 0]);
    expect(page.url()).toContain(created.id);
    expect(errors).toEqual([]);
  });

  it("creates a Smart List from a tag, after the preview has counted its matches", async () => {
    const { page, errors } = await open("/listen");
    await startWizard(page, "Personen", "Smart-Liste");
    await page.getByLabel("Name", { exact: true }).fill("E2E Smart");
    // Enter does not create while a rule is being chosen.
    await page.getByLabel("Name", { exact: true }).press("Enter");
    await page.getByRole("button", { name: "Liste erstellen" }).click();
    await page.getByText("Bitte setze mindestens einen Filter.").waitFor();
    expect(page.url()).toMatch(/\/listen\/erstellen$/);

    await page.getByRole("button", { name: /^Tags/ }).first().click();
    const dialog = page.getByRole("dialog", { name: "Tags" });
    await dialog.getByRole("option").first().click();
    await page.keyboard.press("Escape");
    const status = page.getByRole("status").filter({ hasText: "Treffer" });
    await status.waitFor();
    const matches = Number((await status.locator("strong").textContent())!.split(" ")[0]!.replace(/\./g, ""));
    expect(matches).toBeGreaterThan(0);

    await page.getByRole("button", { name: "Liste erstellen" }).click();
    await page.waitForURL(/\/listen\/[0-9a-f-]{36}$/);
    const created = (await listNamed("E2E Smart"))!;
    expect([created.kind, created.size]).toEqual(["dynamic", matches]);
    expect(errors).toEqual([]);
  });

  it("pins and unpins a list, and shares it into the team from its row menu", async () => {
    await rpc("lists/create", { name: "E2E Teilen", subjectType: "person" });
    const { page, errors } = await open("/listen");
    const menu = () => page.getByRole("button", { name: "Aktionen für E2E Teilen" });
    await menu().click();
    await page.getByRole("menuitemradio", { name: "Anheften" }).click();
    await page.getByText("„E2E Teilen“ angeheftet.").waitFor();
    await page.getByRole("region", { name: "Angeheftet" }).getByText("E2E Teilen").waitFor();
    expect((await listNamed("E2E Teilen"))!.isPinned).toBe(true);

    await menu().click();
    await page
      .getByRole("menuitemradio", { name: /^In Team teilen: / })
      .first()
      .click();
    await page.getByText(/^In „.+“ geteilt\.$/).waitFor();
    await expect.poll(async () => (await listNamed("E2E Teilen"))!.sharedTeams.length).toBe(1);
    await menu().click();
    await page.getByRole("menuitemradio", { name: /^✓ In Team teilen: / }).waitFor();
    await page.keyboard.press("Escape");

    await page
      .getByRole("region", { name: "Angeheftet" })
      .locator("div")
      .filter({ hasText: "E2E Teilen" })
      .last()
      .getByRole("button", { name: "Loslösen" })
      .click();
    await expect.poll(async () => (await listNamed("E2E Teilen"))!.isPinned).toBe(false);
    expect(errors).toEqual([]);
  });
});
