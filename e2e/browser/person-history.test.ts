import { randomUUID } from "node:crypto";
import { openDatabase, type Db } from "api-server/test-support";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import { launchChromium, openPage } from "./chromium";
import { callProcedure, signedInContext, signInDemoUser } from "./session";

// The employment history on a person's page, in the browser build against the real server and
// the demo data: adding, editing and removing stations, creating a company on the way, and the
// question an e-mail address of a known company asks.

const webUrl = inject("webUrl");
const apiUrl = inject("apiUrl");
const ANNA = "anna.becker@nordlicht.example";

let browser: Browser;
let db: Db;
let token = "";
const contexts: BrowserContext[] = [];

interface Station {
  id: string;
  name: string;
  companyLocalId: string | null;
  role: string | null;
  since: string | null;
  until: string | null;
  current: boolean;
}

const rpc = <T>(procedure: string, input: unknown) => callProcedure<T>(apiUrl, token, procedure, input);
const stationsOf = async (personId: string) =>
  (await rpc<{ facts: { companies: Station[] } | null }>("people/get", { id: personId })).facts?.companies ?? [];

/** A fresh person of the demo user, so that each test starts from a history of its own. */
function freshPerson(name: string): string {
  const home = db
    .prepare(
      `SELECT a.id FROM account a JOIN account_member m ON m.account_id = a.id JOIN auth_user u ON u.id = m.user_id
       WHERE u.email = ? AND a.kind = 'personal'`,
    )
    .get(ANNA) as { id: string };
  const id = randomUUID();
  db.prepare(
    "INSERT INTO person (id, home_account_id, display_name, origin, created_at, updated_at) VALUES (?, ?, ?, 'manual', ?, ?)",
  ).run(id, home.id, name, Date.now(), Date.now());
  return id;
}

beforeAll(async () => {
  browser = await launchChromium();
  db = openDatabase(inject("apiDbPath"));
  token = await signInDemoUser(apiUrl, webUrl, inject("apiDbPath"), ANNA);
});
afterAll(async () => {
  await Promise.all(contexts.map((c) => c.close()));
  await browser?.close();
  db?.close();
});

async function open(personId: string, locale = "de-DE", viewport = { width: 1440, height: 900 }) {
  const context = await signedInContext(browser, { token }, { locale, viewport });
  contexts.push(context);
  const { page, errors } = await openPage(context);
  await page.goto(`${webUrl}/personen/${personId}`);
  await experience(page).waitFor();
  return { page, errors };
}

const experience = (page: Page) =>
  page.locator("section").filter({ has: page.getByRole("heading", { name: "Experience" }) });

const SLOW = { timeout: 90_000 };

describe("employment history", SLOW, () => {
  it("adds a station typed by hand, edits it in place and removes it", async () => {
    const personId = freshPerson("Historie Handarbeit");
    const { page, errors } = await open(personId);
    const card = experience(page);
    await card.getByText("Noch keine Stationen — lege die erste an.").waitFor();

    await card.getByRole("button", { name: "Station hinzufügen" }).click();
    await card.getByRole("button", { name: "Speichern" }).click();
    await card.getByText("Bitte gib die Firma an.").waitFor();
    await card.getByRole("combobox", { name: "Firma" }).fill("Werft Achtern");
    await card.getByLabel("Rolle").fill("Beirat");
    await card.getByLabel("Von").fill("2010");
    await card.getByLabel("Bis (leer = heute)").fill("2012-06");
    await card.getByRole("button", { name: "Speichern" }).click();
    await page.getByText("Gespeichert.").first().waitFor();
    await card.getByRole("button", { name: "Beirat" }).waitFor();
    expect(await stationsOf(personId)).toEqual([
      expect.objectContaining({ name: "Werft Achtern", companyLocalId: null, role: "Beirat", since: "2010" }),
    ]);

    // Escape leaves the editor without saving.
    await card.getByRole("button", { name: "Beirat" }).click();
    await page.keyboard.type(" verworfen");
    await page.keyboard.press("Escape");
    await card.getByRole("button", { name: "Beirat" }).waitFor();

    // Two quick edits of the same station: neither undoes the other.
    await card.getByRole("button", { name: "Beirat" }).click();
    await page.keyboard.press("ControlOrMeta+A");
    await page.keyboard.type("Vorsitz Beirat");
    await page.keyboard.press("Enter");
    await card.getByRole("button", { name: "Beschreibung hinzufügen …" }).click();
    await page.keyboard.type("Zwei Werften zusammengeführt");
    await page.keyboard.press("ControlOrMeta+Enter");
    await expect
      .poll(async () => (await stationsOf(personId))[0], { timeout: 15_000 })
      .toMatchObject({ role: "Vorsitz Beirat", description: "Zwei Werften zusammengeführt", until: "2012-06" });

    await card.getByRole("button", { name: "Werft Achtern entfernen" }).click();
    await card.getByText("Noch keine Stationen — lege die erste an.").waitFor();
    expect(await stationsOf(personId)).toEqual([]);
    expect(errors).toEqual([]);
  });

  it("creates a company by name and domain from the picker and links the station to it", async () => {
    const personId = freshPerson("Historie Neue Firma");
    const { page, errors } = await open(personId, "en-US", { width: 900, height: 700 });
    const card = experience(page);
    await card.getByRole("button", { name: "Add position" }).click();
    await card.getByRole("combobox", { name: "Company" }).fill("Kranbau Elbe");
    await card.getByText("No matches").waitFor();
    await card.getByRole("button", { name: "Create new company" }).click();

    const dialog = page.getByRole("dialog", { name: "New company" });
    await dialog.getByLabel("Domain").fill("kranbau");
    await dialog.getByRole("button", { name: "Create company" }).click();
    await dialog.getByText("Name and domain are required.").waitFor();
    await dialog.getByLabel("Domain").fill("kranbau-elbe.example");
    await dialog.getByLabel("Domain").press("Enter");
    await page.getByText("Created “Kranbau Elbe” — profile fills in the background.").waitFor();
    await dialog.waitFor({ state: "detached" });

    await card.getByRole("button", { name: "Save" }).click();
    const link = card.getByRole("link", { name: "Kranbau Elbe" });
    await link.waitFor();
    const [station] = await stationsOf(personId);
    expect(station).toMatchObject({ name: "Kranbau Elbe", current: true });
    expect(await link.getAttribute("href")).toBe(`/companies/${station!.companyLocalId}`);

    // The same domain again names the company that exists.
    await card.getByRole("button", { name: "Add position" }).click();
    await card.getByRole("combobox", { name: "Company" }).fill("Kranbau");
    await card.getByRole("button", { name: "Create new company" }).click();
    await dialog.getByLabel("Domain").fill("https://www.kranbau-elbe.example/");
    await dialog.getByRole("button", { name: "Create company" }).click();
    await page.getByText("This domain belongs to “Kranbau Elbe” — company reused.").waitFor();
    expect(await card.getByRole("combobox", { name: "Company" }).inputValue()).toBe("Kranbau Elbe");
    expect(errors).toEqual([]);
  });

  it("asks after an address of a known company whether the person worked there", async () => {
    const personId = freshPerson("Historie Adresse");
    const { page, errors } = await open(personId);
    await page.getByRole("button", { name: "E-Mail hinzufügen" }).click();
    await page.keyboard.type("h.adresse@nordwind-cargo.example");
    await page.keyboard.press("Enter");

    const dialog = page.getByRole("dialog", { name: "Bei Nordwind Cargo gearbeitet?" });
    await dialog
      .getByText("Die E-Mail-Domain gehört zu Nordwind Cargo. Hat Historie Adresse dort gearbeitet?")
      .waitFor();
    await dialog.getByLabel("Von").fill("2021-03");
    await dialog.getByRole("button", { name: "Ja, Station speichern" }).click();
    await dialog.waitFor({ state: "detached" });
    await experience(page).getByRole("link", { name: "Nordwind Cargo" }).waitFor();
    expect(await stationsOf(personId)).toEqual([
      expect.objectContaining({ name: "Nordwind Cargo", since: "2021-03", until: null, current: true }),
    ]);
    expect(errors).toEqual([]);
  });
});
