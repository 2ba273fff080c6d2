import { readFileSync } from "node:fs";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import { launchChromium, openPage } from "./chromium";
import { callProcedure, signedInContext, signInDemoUser } from "./session";

// The activity side of a person's profile in the browser build against the real server: reads
// look at the first demo user's showcase contact; changes are made as the second demo user.

const webUrl = inject("webUrl");
const apiUrl = inject("apiUrl");
const SHOWCASE = "Miriam Sonnleitner";
const CHAT_EXPORT = readFileSync(new URL("../../dev/api-server/test/fixtures/chat-iphone-de.txt", import.meta.url));

let browser: Browser;
const tokens = { anna: "", jonas: "" };
const contexts: BrowserContext[] = [];

beforeAll(async () => {
  browser = await launchChromium();
  tokens.anna = await signInDemoUser(apiUrl, webUrl, inject("apiDbPath"), "anna.becker@nordlicht.example");
  tokens.jonas = await signInDemoUser(apiUrl, webUrl, inject("apiDbPath"), "jonas.weber@nordlicht.example");
});
afterAll(async () => {
  await Promise.all(contexts.map((c) => c.close()));
  await browser?.close();
});

const rpc = <T>(who: keyof typeof tokens, procedure: string, input: unknown) =>
  callProcedure<T>(apiUrl, tokens[who], procedure, input);

async function showcaseId(): Promise<string> {
  const [person] = await rpc<{ id: string }[]>("anna", "people/list", { search: SHOWCASE });
  return person!.id;
}

async function openProfile(who: keyof typeof tokens, personId: string, locale = "de-DE") {
  const context = await signedInContext(
    browser,
    { token: tokens[who] },
    { locale, viewport: { width: 1440, height: 900 } },
  );
  contexts.push(context);
  const { page, errors } = await openPage(context);
  await page.goto(`${webUrl}/personen/${personId}`);
  return { page, errors };
}

const conversationRows = (page: Page) => page.getByRole("tabpanel").getByRole("listitem").count();

describe("person activity", { timeout: 120_000 }, () => {
  it("shows the timeline of interactions and list entries, newest first", async () => {
    const { page, errors } = await openProfile("anna", await showcaseId());
    await page.getByRole("tab", { name: /^Timeline/ }).click();
    const panel = page.getByRole("tabpanel");
    await panel.getByText("Neu in Investoren Seed-Runde").waitFor();
    const texts = await panel.getByRole("listitem").allTextContents();
    expect(texts.length).toBeLessThanOrEqual(20);
    expect(texts.findIndex((t) => t.includes("Neu in Konferenz Berlin"))).toBeLessThan(
      texts.findIndex((t) => t.includes("Neu in Investoren Seed-Runde")),
    );
    expect(texts.some((t) => t.includes("WhatsApp-Nachricht"))).toBe(true);
    expect(errors).toEqual([]);
  });

  it("pages the conversation by 50 older rows until all are shown", async () => {
    const { page, errors } = await openProfile("anna", await showcaseId());
    await page.getByRole("tab", { name: "Interaktionen" }).click();
    const older = page.getByRole("button", { name: "Ältere anzeigen" });
    await expect.poll(() => conversationRows(page)).toBe(50);
    await older.click();
    await expect.poll(() => conversationRows(page)).toBe(100);
    await older.click();
    await expect.poll(() => conversationRows(page)).toBe(120);
    expect(await older.count()).toBe(0);
    // The photo without text names its kind; the two good-night messages lie on either side of midnight.
    await page.getByText("(image — kein Text gespeichert)").waitFor();
    const lines = await page.getByRole("tabpanel").locator("li").allTextContents();
    const night = lines.findIndex((t) => t.startsWith("Gute Nacht!"));
    expect(
      await page
        .getByRole("tabpanel")
        .locator("li")
        .nth(night + 1)
        .getAttribute("role"),
    ).toBe("separator");
    expect(errors).toEqual([]);
  });

  it("imports a chat export once, forgets the file afterwards and refuses what it cannot send", async () => {
    const person = await rpc<{ id: string }>("jonas", "people/create", {
      displayName: "Chat Partnerin",
      email: `chat-${Date.now()}@import.example`,
    });
    const { page, errors } = await openProfile("jonas", person.id);
    const openDialog = async () => {
      await page.getByRole("button", { name: "Mehr" }).click();
      await page.getByRole("menuitemradio", { name: "WhatsApp-Chat importieren" }).click();
      return page.getByRole("dialog");
    };
    let imports = 0;
    page.on("request", (request) => {
      if (request.url().endsWith("/whatsapp/importChatExport")) imports++;
    });

    let dialog = await openDialog();
    await dialog.getByRole("button", { name: "Importieren" }).click();
    await dialog.getByText("Bitte wähle eine Export-Datei.").waitFor();

    const chooser = page.waitForEvent("filechooser");
    await dialog.getByRole("button", { name: "Datei wählen" }).click();
    await (
      await chooser
    ).setFiles({ name: "WhatsApp Chat.txt", mimeType: "text/plain", buffer: Buffer.alloc(5_000_001, "a") });
    await dialog.getByText("WhatsApp Chat.txt").waitFor();
    await dialog.getByLabel("Dein Name in der Datei").fill("Anna Becker");
    await dialog.getByRole("button", { name: "Importieren" }).click();
    await dialog.getByText(/Die Datei ist zu groß: Ein Chat-Export darf höchstens 5\.000\.000 Zeichen haben/).waitFor();
    expect(imports).toBe(0);

    await dialog
      .locator('input[type="file"]')
      .setInputFiles({ name: "Chat mit Miriam.txt", mimeType: "text/plain", buffer: CHAT_EXPORT });
    await dialog.getByText("Chat mit Miriam.txt").waitFor();
    await dialog.getByRole("button", { name: "Importieren" }).click();
    await page.getByText("7 Nachrichten importiert").waitFor();
    await expect.poll(() => dialog.count()).toBe(0);

    await page.getByRole("tab", { name: "Interaktionen" }).click();
    await page.getByText("Hallo Miriam, hast du morgen Zeit?").waitFor();
    expect(await conversationRows(page)).toBe(7);

    dialog = await openDialog();
    expect(await dialog.getByRole("button", { name: "Datei wählen" }).count()).toBe(1);
    expect(await dialog.getByLabel("Dein Name in der Datei").inputValue()).toBe("Anna Becker");
    await dialog
      .locator('input[type="file"]')
      .setInputFiles({ name: "Chat mit Miriam.txt", mimeType: "text/plain", buffer: CHAT_EXPORT });
    await dialog.getByRole("button", { name: "Importieren" }).click();
    await page.getByText("0 Nachrichten importiert").waitFor();
    expect(errors).toEqual([]);
  });

  it("saves only LinkedIn profile addresses, asks for enrichment and removes the link", async () => {
    const person = await rpc<{ id: string }>("jonas", "people/create", {
      displayName: "Link Person",
      email: `link-${Date.now()}@import.example`,
    });
    const { page, errors } = await openProfile("jonas", person.id, "en-US");
    await page.getByText("No LinkedIn profile linked").waitFor();
    await page.getByRole("button", { name: "Edit", exact: true }).click();
    const field = page.getByLabel("LinkedIn profile");
    await field.fill("javascript:alert(1)//www.linkedin.com/in/x");
    await page.getByRole("button", { name: "Save" }).click();
    await page.getByText("That is not a LinkedIn profile address — it looks like linkedin.com/in/name.").waitFor();

    await field.fill(" https://www.linkedin.com/in/link-person ");
    await field.press("Enter");
    await page.getByRole("button", { name: "linkedin.com/in/link-person" }).waitFor();

    // The form the field's placeholder shows, without a scheme, is stored with https://.
    await page.getByRole("button", { name: "Edit", exact: true }).click();
    await page.getByLabel("LinkedIn profile").fill("linkedin.com/in/link-person-2");
    await page.getByLabel("LinkedIn profile").press("Enter");
    await page.getByRole("button", { name: "linkedin.com/in/link-person-2" }).waitFor();
    const stored = await rpc<{ linkedinUrl: string | null }>("jonas", "people/get", { id: person.id });
    expect(stored.linkedinUrl).toBe("https://linkedin.com/in/link-person-2");

    await page.getByRole("button", { name: "Enrich from LinkedIn" }).click();
    await page.getByText(/You are not connected on LinkedIn yet/).waitFor();

    await page.getByRole("button", { name: "Edit", exact: true }).click();
    await page.getByLabel("LinkedIn profile").fill("");
    await page.getByRole("button", { name: "Save" }).click();
    await page.getByText("No LinkedIn profile linked").waitFor();
    expect(await page.getByRole("button", { name: "Enrich from LinkedIn" }).count()).toBe(0);
    expect(await page.getByText(/You are not connected on LinkedIn yet/).count()).toBe(0);
    expect(errors).toEqual([]);
  });
});
