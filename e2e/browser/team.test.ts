import { mkdirSync } from "node:fs";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import { launchChromium, openPage } from "./chromium";
import { repoRoot } from "./processes";
import { callProcedure, signedInContext, signUpUser } from "./session";

const webUrl = inject("webUrl");
const apiUrl = inject("apiUrl");
const artifacts = `${repoRoot}e2e/artifacts`;

let browser: Browser;

beforeAll(async () => {
  browser = await launchChromium();
  mkdirSync(artifacts, { recursive: true });
});
afterAll(async () => browser?.close());

describe("team start and team settings", () => {
  it("creates a team, invites a colleague who joins by the link, revokes a second link, and the colleague leaves", async () => {
    const owner = await signUpUser(apiUrl, webUrl, "Olivia Owner");
    const ownerContext = await signedInContext(browser, owner, {
      locale: "de-DE",
      viewport: { width: 1440, height: 900 },
      permissions: ["clipboard-read", "clipboard-write"],
    });
    const { page, errors } = await openPage(ownerContext);
    await page.goto(`${webUrl}/team-start`);
    const create = page.getByRole("button", { name: "Team gründen" });
    await expect.poll(() => create.isDisabled()).toBe(true);
    await page.getByLabel("Name des Teams").fill("  Ab  ");
    await Promise.all([page.waitForURL(`${webUrl}/netzwerk`), create.click()]);
    // The success is said on the page the full load brings, where it can be read.
    await expect.poll(() => page.getByText("Team „Ab“ gegründet.").count()).toBe(1);

    await page.goto(`${webUrl}/settings/team`);
    await expect.poll(() => page.getByText("Eigentümer").count()).toBe(1);
    await page.getByLabel("E-Mail (optional, als Notiz)").fill("kein-punkt@localhost");
    await page.getByRole("button", { name: "Einladungslink erstellen" }).click();
    await expect.poll(() => page.getByText("Bitte gib eine gültige E-Mail-Adresse ein.").count()).toBe(1);
    await page.getByLabel("E-Mail (optional, als Notiz)").fill("");
    await page.getByRole("button", { name: "Einladungslink erstellen" }).click();
    await expect.poll(() => page.getByText("Link erstellt.").count()).toBe(1);
    const link = (await page.locator("code").textContent())!;
    expect(link).toMatch(new RegExp(`^${webUrl}/einladung/[\\w-]{20,}$`));
    await expect.poll(() => page.evaluate(() => navigator.clipboard.readText())).toBe(link);
    await expect.poll(() => page.getByText("Link kopiert.").count()).toBe(1);
    await page.screenshot({ path: `${artifacts}/team-settings-1440-de.png`, fullPage: true });

    // The colleague opens the link in a browser session of their own and joins.
    const guest = await signUpUser(apiUrl, webUrl, "Gustav Gast");
    const guestContext = await signedInContext(browser, guest, {
      locale: "en-GB",
      viewport: { width: 900, height: 700 },
    });
    const { page: guestPage } = await openPage(guestContext);
    await guestPage.goto(link);
    await guestPage.getByRole("button", { name: "Join" }).click();
    await expect.poll(() => guestPage.getByText("You are now a member of Ab.").count()).toBe(1);

    await page.reload();
    await expect.poll(() => page.getByText("Gustav Gast").count()).toBe(1);
    await expect.poll(() => page.getByText("Keine offenen Einladungen.").count()).toBe(1);

    // A second link is revoked after the confirmation and stops working.
    await page.getByRole("button", { name: "Einladungslink erstellen" }).click();
    await expect.poll(() => page.getByRole("button", { name: "Widerrufen" }).count()).toBe(1);
    await page.getByRole("button", { name: "Widerrufen" }).click();
    await page.getByRole("dialog").getByRole("button", { name: "Widerrufen" }).click();
    await expect.poll(() => page.getByText("Keine offenen Einladungen.").count()).toBe(1);
    await expect.poll(() => page.getByText("Link erstellt.").count()).toBe(0);

    // The colleague leaves; the page reloads without the team.
    await guestPage.goto(`${webUrl}/settings/team`);
    await expect.poll(() => guestPage.getByText("My teams").count()).toBe(1);
    await guestPage.screenshot({ path: `${artifacts}/team-settings-900-en.png`, fullPage: true });
    await guestPage.getByRole("button", { name: "Leave" }).click();
    await Promise.all([
      guestPage.waitForEvent("load"),
      guestPage.getByRole("dialog").getByRole("button", { name: "Leave" }).click(),
    ]);
    await expect.poll(() => guestPage.getByText("My teams").count()).toBe(0);
    await expect.poll(() => guestPage.getByText("Left the team — your contacts stay in your space.").count()).toBe(1);
    const members = await callProcedure<{ name: string }[]>(apiUrl, owner.token, "team/members", {});
    expect(members.map((member) => member.name)).toEqual(["Olivia Owner"]);
    expect(errors).toEqual([]);
    await guestContext.close();
    await ownerContext.close();
  }, 90_000);

  it("falls back to the personal workspace, saying why, when the stored team was left on another device", async () => {
    const user = await signUpUser(apiUrl, webUrl, "Doris Zweigerät");
    const team = await callProcedure<{ id: string }>(apiUrl, user.token, "team/create", { name: "Verlassen" });
    await callProcedure(apiUrl, user.token, "team/create", { name: "Geblieben" });
    // What this device stored while the user worked in the team; then they left it elsewhere.
    await callProcedure(apiUrl, user.token, "team/leave", { accountId: team.id });
    const context = await signedInContext(browser, user, { locale: "de-DE", viewport: { width: 1440, height: 900 } });
    await context.addInitScript((id) => {
      if (localStorage.getItem("pylo.account") !== null) return;
      localStorage.setItem("pylo.account", id);
      localStorage.setItem("pylo.scope", "team");
      localStorage.setItem("pylo.scope.team", id);
    }, team.id);
    const { page, errors } = await openPage(context);
    await page.goto(`${webUrl}/netzwerk`);
    await page
      .getByText("Du bist nicht mehr Mitglied des Teams, das hier als Workspace gewählt war.", { exact: false })
      .waitFor();
    await expect
      .poll(() => page.evaluate(() => [localStorage.getItem("pylo.account"), localStorage.getItem("pylo.scope")]))
      .toEqual([null, "mein"]);
    expect(await page.getByText("Bist du angemeldet?", { exact: false }).count()).toBe(0);
    // The workspace menu offers the team the user is still in.
    await page.getByRole("complementary").getByRole("button").first().click();
    await page.getByRole("menuitemradio", { name: /Geblieben/ }).waitFor();
    expect(await page.getByRole("menuitemradio", { name: /Verlassen/ }).count()).toBe(0);
    // The browser logs the first, refused answers; nothing else went wrong.
    expect(errors.filter((error) => !error.includes("status of 403"))).toEqual([]);
    await context.close();
  });

  it("says so when the clipboard refuses the new link, and keeps the link to copy by hand", async () => {
    const user = await signUpUser(apiUrl, webUrl, "Klara Klemme");
    const context = await signedInContext(browser, user, { locale: "de-DE", viewport: { width: 900, height: 700 } });
    // What the program's window does with a write no click started.
    await context.addInitScript(() => {
      const refuse = () => Promise.reject(new DOMException("Write permission denied.", "NotAllowedError"));
      Object.defineProperty(navigator.clipboard, "write", { value: refuse });
      Object.defineProperty(navigator.clipboard, "writeText", { value: refuse });
    });
    const { page, errors } = await openPage(context);
    await page.goto(`${webUrl}/team-start`);
    await page.getByLabel("Name des Teams").fill("Klemmbrett");
    await Promise.all([
      page.waitForURL(`${webUrl}/netzwerk`),
      page.getByRole("button", { name: "Team gründen" }).click(),
    ]);
    await page.goto(`${webUrl}/settings/team`);
    await page.getByRole("button", { name: "Einladungslink erstellen" }).click();
    await expect
      .poll(() => page.getByText("Kopieren fehlgeschlagen — markiere den Link und kopiere ihn von Hand.").count())
      .toBe(1);
    expect(await page.getByText("Link kopiert.").count()).toBe(0);
    expect(await page.locator("code").textContent()).toMatch(new RegExp(`^${webUrl}/einladung/[\\w-]{20,}$`));
    expect(errors).toEqual([]);
    await context.close();
  });

  it("refuses a pasted text that is no invitation link", async () => {
    const user = await signUpUser(apiUrl, webUrl, "Paula Paste");
    const context = await signedInContext(browser, user, { locale: "de-DE", viewport: { width: 900, height: 700 } });
    const { page } = await openPage(context);
    await page.goto(`${webUrl}/team-start`);
    await page.getByLabel("Einladungslink").fill("https://example.org/invite/abc");
    await page.getByRole("button", { name: "Beitreten" }).click();
    await expect
      .poll(() => page.getByText("Das ist kein Einladungslink — er sieht so aus: …/einladung/…").count())
      .toBe(1);
    await page.screenshot({ path: `${artifacts}/team-start-900-de.png`, fullPage: true });
    await context.close();
  });
});
