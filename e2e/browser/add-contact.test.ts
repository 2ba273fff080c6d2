import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import { launchChromium, openPage } from "./chromium";
import { callProcedure, signedInContext, signUpUser, type TestUser } from "./session";

// Adding a contact by hand in the browser build, against the real server, as a user of their own.

const webUrl = inject("webUrl");
const apiUrl = inject("apiUrl");

let browser: Browser;
let user: TestUser;
const contexts: BrowserContext[] = [];

beforeAll(async () => {
  browser = await launchChromium();
  user = await signUpUser(apiUrl, webUrl, "Kontakt Anlegerin");
});
afterAll(async () => {
  await Promise.all(contexts.map((c) => c.close()));
  await browser?.close();
});

async function open(locale = "de-DE") {
  const context = await signedInContext(browser, user, { locale, viewport: { width: 1440, height: 900 } });
  contexts.push(context);
  const { page, errors } = await openPage(context);
  await page.goto(`${webUrl}/personen/new`);
  return { page, errors };
}

const alerts = (page: Page) => page.getByRole("alert").allTextContents();
const personId = (page: Page) => /\/personen\/([0-9a-f-]{36})$/.exec(new URL(page.url()).pathname)?.[1];

describe("add contact", { timeout: 90_000 }, () => {
  it("shows every error of the form at once and sends nothing until they are mended", async () => {
    const { page, errors } = await open();
    const submit = page.getByRole("button", { name: "Kontakt anlegen" });
    await expect
      .poll(() => page.evaluate(() => document.activeElement?.getAttribute("autocomplete")))
      .toBe("given-name");

    let creates = 0;
    page.on("request", (request) => {
      if (request.url().endsWith("/people/create")) creates++;
    });
    await submit.click();
    await expect
      .poll(() => alerts(page))
      .toEqual([
        "Bitte gib einen Vornamen an.",
        "Bitte gib einen Nachnamen an.",
        "Bitte gib eine E-Mail-Adresse oder eine Telefonnummer an.",
      ]);
    await expect.poll(() => page.getByText("E-Mail oder Telefon reicht").count()).toBe(0);

    await page.getByLabel("Vorname").fill("Lena");
    await page.getByLabel("Nachname").fill("Schmidt");
    await page.getByLabel("Telefon").fill("12");
    await submit.click();
    await expect.poll(() => alerts(page)).toEqual(["Bitte gib eine gültige Telefonnummer an."]);

    await page.getByLabel("Telefon").fill("");
    await page.getByLabel("E-Mail").fill("lena @firma.de");
    await submit.click();
    await expect.poll(() => alerts(page)).toEqual(["Bitte gib eine gültige E-Mail-Adresse ein."]);
    expect(creates).toBe(0);
    expect(errors).toEqual([]);
  });

  it("creates the person and opens their profile", async () => {
    const { page, errors } = await open();
    await page.getByLabel("Vorname").fill("  Lena ");
    await page.getByLabel("Nachname").fill("Schmidt");
    await page.getByLabel("E-Mail").fill("lena.schmidt@angelegt.example");
    await page.getByRole("button", { name: "Kontakt anlegen" }).click();
    await page.getByText("Lena Schmidt wurde angelegt.").waitFor();
    await page.waitForURL(/\/personen\/[0-9a-f-]{36}$/);
    const people = await callProcedure<{ id: string; displayName: string }[]>(apiUrl, user.token, "people/list", {
      search: "Lena Schmidt",
    });
    expect(people.map((p) => [p.id, p.displayName])).toEqual([[personId(page), "Lena Schmidt"]]);
    expect(errors).toEqual([]);
  });

  it("opens the person the server already knows by the address", async () => {
    const known = await callProcedure<{ id: string }>(apiUrl, user.token, "people/create", {
      displayName: "Bekannte Person",
      email: "bekannt@angelegt.example",
    });
    const { page } = await open("en-US");
    await page.getByLabel("First name").fill("Neu");
    await page.getByLabel("Last name").fill("Getippt");
    await page.getByLabel("Email").fill("Bekannt@Angelegt.example");
    await page.getByRole("button", { name: "Add contact" }).click();
    await page.getByText("Bekannte Person was already in your network.").waitFor();
    await page.waitForURL(/\/personen\/[0-9a-f-]{36}$/);
    expect(personId(page)).toBe(known.id);
  });

  it("keeps what was typed and shows the server's answer when the create fails", async () => {
    const { page } = await open();
    await page.route("**/people/create", (route) =>
      route.fulfill({
        status: 500,
        contentType: "application/json",
        body: JSON.stringify({
          json: { defined: false, code: "INTERNAL_SERVER_ERROR", status: 500, message: "Datenbank belegt." },
        }),
      }),
    );
    await page.getByLabel("Vorname").fill("Fehl");
    await page.getByLabel("Nachname").fill("Schlag");
    await page.getByLabel("Telefon").fill("+49 30 1234567");
    await page.getByRole("button", { name: "Kontakt anlegen" }).click();
    await expect.poll(() => alerts(page)).toEqual(["Datenbank belegt."]);
    expect(await page.getByLabel("Telefon").inputValue()).toBe("+49 30 1234567");
    expect(new URL(page.url()).pathname).toBe("/personen/new");
  });

  it("goes back to the network with Cancel", async () => {
    const { page } = await open();
    await page.getByRole("button", { name: "Abbrechen" }).click();
    await page.waitForURL((url) => url.pathname === "/netzwerk");
  });
});
