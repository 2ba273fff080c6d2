import type { Browser, BrowserContext } from "playwright-core";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import { launchChromium, openPage } from "./chromium";
import { callProcedure, signedInContext, signInDemoUser } from "./session";

// The person profile in the browser build against the real server and its demo person.

const webUrl = inject("webUrl");
const apiUrl = inject("apiUrl");
const ANNA = "anna.becker@nordlicht.example";
const JONAS = "jonas.weber@nordlicht.example";

let browser: Browser;
let token = "";
let jonasToken = "";
const contexts: BrowserContext[] = [];
const ids = { greta: "", duplicate: "", self: "" };

beforeAll(async () => {
  browser = await launchChromium();
  token = await signInDemoUser(apiUrl, webUrl, inject("apiDbPath"), ANNA);
  jonasToken = await signInDemoUser(apiUrl, webUrl, inject("apiDbPath"), JONAS);
  ids.greta = await personId("Greta Sommerfeld");
  ids.duplicate = await personId("G. Sommerfeld");
  ids.self = await personId("Anna Becker");
});
afterAll(async () => {
  await Promise.all(contexts.map((c) => c.close()));
  await browser?.close();
});

async function personId(name: string): Promise<string> {
  const found = await callProcedure<{ id: string; displayName: string }[]>(apiUrl, token, "people/list", {
    search: name,
    networkChannel: "all",
  });
  return found.find((p) => p.displayName === name)!.id;
}

async function openPerson(id: string, as = token) {
  const context = await signedInContext(
    browser,
    { token: as },
    { locale: "de-DE", viewport: { width: 1440, height: 900 } },
  );
  contexts.push(context);
  const { page, errors } = await openPage(context);
  await page.goto(`${webUrl}/personen/${id}`);
  await page.getByRole("heading", { level: 1 }).waitFor();
  return { page, errors };
}

/** Greta's ticket size attribute as the server has it. */
async function ticketSize(): Promise<{ id: string; display: string | null }> {
  const profile = await callProcedure<{ recordFields: { id: string; label: string; display: string | null }[] }>(
    apiUrl,
    token,
    "people/get",
    { id: ids.greta },
  );
  return profile.recordFields.find((f) => f.label === "Ticketgröße")!;
}

/** Names on the first page of the team's contact list, as a member sees it, once the page has settled. */
async function teamListNames(as: string, search: string): Promise<string[]> {
  const context = await signedInContext(
    browser,
    { token: as },
    { locale: "de-DE", viewport: { width: 1440, height: 900 } },
  );
  contexts.push(context);
  const { page } = await openPage(context);
  await page.goto(`${webUrl}/netzwerk?scope=team&search=${encodeURIComponent(search)}`);
  const count = page.getByText(/^[\d.]+ Person(en)?$/).first();
  const names = () => page.locator("tbody tr td:nth-child(2) a").allTextContents();
  await count.waitFor();
  await expect
    .poll(async () => Number((await count.textContent())!.split(" ")[0]) === (await names()).length)
    .toBe(true);
  return names();
}

const SLOW = { timeout: 90_000 };

describe("person profile", SLOW, () => {
  it("renames the person in the header and keeps the name", async () => {
    const { page, errors } = await openPerson(ids.greta);
    await page.getByRole("button", { name: "Greta Sommerfeld", exact: true }).click();
    const input = page.getByRole("textbox", { name: "Namen bearbeiten" });
    await input.fill("  Greta Sommerfeld-Lange ");
    await input.press("Enter");
    await page.getByText("Gespeichert.").waitFor();
    await page.getByRole("heading", { level: 1, name: "Greta Sommerfeld-Lange" }).waitFor();
    await page.reload();
    await page.getByRole("heading", { level: 1, name: "Greta Sommerfeld-Lange" }).waitFor();
    expect(errors).toEqual([]);
  });

  it("adds another spelling of a known address and merges the card that holds it after asking", async () => {
    const { page, errors } = await openPerson(ids.greta);
    await page.getByRole("button", { name: "E-Mail hinzufügen" }).click();
    const input = page.getByRole("textbox", { name: "E-Mail hinzufügen" });
    await input.fill("Greta.Sommerfeld+crm@googlemail.com");
    await input.press("Enter");
    const dialog = page.getByRole("alertdialog").or(page.getByRole("dialog"));
    await dialog.getByText("E-Mail verbinden und zusammenführen?").waitFor();
    expect(await dialog.textContent()).toContain("mit G. Sommerfeld zusammengeführt");
    await dialog.getByRole("button", { name: "Bestätigen" }).click();
    await page.getByText("Doppeltes Profil „G. Sommerfeld“ wurde zusammengeführt.").waitFor();
    // One mailbox, one spelling: the one typed.
    await page.getByRole("link", { name: "Greta.Sommerfeld+crm@googlemail.com" }).waitFor();
    expect(await page.getByRole("link", { name: "greta.sommerfeld@gmail.com" }).count()).toBe(0);
    await page.goto(`${webUrl}/personen/${ids.duplicate}`);
    await page.getByText("Person nicht gefunden.").waitFor();
    expect(errors.filter((e) => !e.includes("404"))).toEqual([]);
  });

  it("refuses a number attribute that is no number and saves one with a decimal comma", async () => {
    const { page, errors } = await openPerson(ids.greta);
    // Shown the German way; the editor starts from the form it reads back.
    const value = page.getByRole("button", { name: "250.000" });
    page.once("dialog", (d) => void d.accept("viel"));
    await value.click();
    await page.getByText("„Ticketgröße“ braucht eine Zahl, zum Beispiel 1250 oder 12,5.").waitFor();
    page.once("dialog", (d) => {
      expect(d.message()).toBe("Ticketgröße");
      expect(d.defaultValue()).toBe("250.000");
      void d.accept("12,5");
    });
    await value.click();
    await page.getByRole("button", { name: "12,5" }).waitFor();
    expect(errors).toEqual([]);
  });

  it("stores a number typed with German groups of thousands as the figure it shows", async () => {
    const ticket = await ticketSize();
    await callProcedure(apiUrl, token, "customFields/setValue", { fieldId: ticket.id, subjectId: ids.greta, value: 7 });
    const { page, errors } = await openPerson(ids.greta);
    page.once("dialog", (d) => void d.accept("250.000"));
    await page.getByRole("button", { name: "7", exact: true }).click();
    await page.getByRole("button", { name: "250.000" }).waitFor();
    expect((await ticketSize()).display).toBe("250000");
    expect(errors).toEqual([]);
  });

  it("claims the card with the user's own address from the banner", async () => {
    const accounts = await callProcedure<{ accountId: string; kind: string }[]>(apiUrl, token, "team/myAccounts", {});
    const teamId = accounts.find((a) => a.kind === "team")!.accountId;
    await callProcedure(apiUrl, token, "people/share", { personIds: [ids.self], targetAccountId: teamId });
    expect(await teamListNames(jonasToken, "Anna Becker")).toContain("Anna Becker");
    const { page, errors } = await openPerson(ids.self);
    await page.getByText("Bist du das?").waitFor();
    await page.getByRole("button", { name: "Das bin ich" }).first().click();
    await page.getByRole("button", { name: "Zuordnung aufheben" }).waitFor();
    expect(await page.getByText("Bist du das?").count()).toBe(0);
    const identity = await callProcedure<{ me: { personId: string } }>(apiUrl, token, "me/identity", {});
    expect(identity.me.personId).toBe(ids.self);
    // As the banner said: the card is gone from the team's contact list, for Jonas too.
    expect(await teamListNames(jonasToken, "Anna Becker")).not.toContain("Anna Becker");
    expect(errors).toEqual([]);
  });

  it("shows a person seen only through a shared list without contact details, notes or changes", async () => {
    const lists = await callProcedure<{ id: string; name: string }[]>(apiUrl, jonasToken, "lists/list", {});
    const shared = lists.find((l) => l.name === "Hamburg Netzwerk")!;
    const detail = await callProcedure<{ members: { id: string; name: string; accessLevel: string }[] }>(
      apiUrl,
      jonasToken,
      "lists/get",
      { id: shared.id, limit: 50, offset: 0 },
    );
    const member = detail.members.find((m) => m.accessLevel === "restricted")!;
    // What Anna sees of the card, and Jonas must not.
    const whole = await callProcedure<{ primaryEmail: string | null }>(apiUrl, token, "people/get", { id: member.id });
    expect(whole.primaryEmail).toBeTruthy();

    const { page, errors } = await openPerson(member.id, jonasToken);
    await page.getByRole("heading", { level: 1, name: member.name }).waitFor();
    await page.getByText("Kein Zugriff auf die Kommunikation").first().waitFor();
    for (const gone of [whole.primaryEmail!, "Telefonnummern", "Geburtstag", "Kennengelernt", "Eigene Attribute"]) {
      expect(await page.getByText(gone, { exact: true }).count(), gone).toBe(0);
    }
    await page.getByRole("button", { name: "Mehr" }).click();
    await page.getByRole("menuitemradio", { name: "Exportieren" }).waitFor();
    expect(await page.getByRole("menuitemradio", { name: "Das bin ich" }).count()).toBe(0);
    expect(await page.getByRole("menuitemradio", { name: "WhatsApp-Chat importieren" }).count()).toBe(0);
    expect(errors).toEqual([]);
  });
});
