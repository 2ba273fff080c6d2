import type { Browser, BrowserContext } from "playwright-core";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import { launchChromium, openPage } from "./chromium";
import { callProcedure, signedInContext, signInDemoUser } from "./session";

// The person profile in the browser build against the real server and its demo person.

const webUrl = inject("webUrl");
const apiUrl = inject("apiUrl");
const ANNA = "anna.becker@nordlicht.example";

let browser: Browser;
let token = "";
const contexts: BrowserContext[] = [];
const ids = { greta: "", duplicate: "", self: "" };

beforeAll(async () => {
  browser = await launchChromium();
  token = await signInDemoUser(apiUrl, webUrl, inject("apiDbPath"), ANNA);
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

async function openPerson(id: string) {
  const context = await signedInContext(
    browser,
    { token },
    { locale: "de-DE", viewport: { width: 1440, height: 900 } },
  );
  contexts.push(context);
  const { page, errors } = await openPage(context);
  await page.goto(`${webUrl}/personen/${id}`);
  await page.getByRole("heading", { level: 1 }).waitFor();
  return { page, errors };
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
    for (const address of ["Greta.Sommerfeld+crm@googlemail.com", "greta.sommerfeld@gmail.com"]) {
      await page.getByRole("link", { name: address }).waitFor();
    }
    await page.goto(`${webUrl}/personen/${ids.duplicate}`);
    await page.getByText("Person nicht gefunden.").waitFor();
    expect(errors.filter((e) => !e.includes("404"))).toEqual([]);
  });

  it("refuses a number attribute that is no number and saves one with a decimal comma", async () => {
    const { page, errors } = await openPerson(ids.greta);
    const value = page.getByRole("button", { name: "250000" });
    page.once("dialog", (d) => void d.accept("viel"));
    await value.click();
    await page.getByText("„Ticketgröße“ braucht eine Zahl, zum Beispiel 1250 oder 12,5.").waitFor();
    page.once("dialog", (d) => {
      expect(d.message()).toBe("Ticketgröße");
      expect(d.defaultValue()).toBe("250000");
      void d.accept("12,5");
    });
    await value.click();
    await page.getByRole("button", { name: "12.5" }).waitFor();
    expect(errors).toEqual([]);
  });

  it("claims the card with the user's own address from the banner", async () => {
    const { page, errors } = await openPerson(ids.self);
    await page.getByText("Bist du das?").waitFor();
    await page.getByRole("button", { name: "Das bin ich" }).first().click();
    await page.getByRole("button", { name: "Zuordnung aufheben" }).waitFor();
    expect(await page.getByText("Bist du das?").count()).toBe(0);
    const identity = await callProcedure<{ me: { personId: string } }>(apiUrl, token, "me/identity", {});
    expect(identity.me.personId).toBe(ids.self);
    expect(errors).toEqual([]);
  });
});
