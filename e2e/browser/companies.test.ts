import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import { launchChromium, openPage } from "./chromium";
import { callProcedure, signedInContext, signInDemoUser } from "./session";

// The companies screens in the browser build against the real server and its demo data. Reads
// look at the first demo user's showcase companies; changes are made as the second demo user.

const webUrl = inject("webUrl");
const apiUrl = inject("apiUrl");
const ANNA = "anna.becker@nordlicht.example";
const JONAS = "jonas.weber@nordlicht.example";

let browser: Browser;
const tokens: Record<"anna" | "jonas", string> = { anna: "", jonas: "" };
const contexts: BrowserContext[] = [];

beforeAll(async () => {
  browser = await launchChromium();
  tokens.anna = await signInDemoUser(apiUrl, webUrl, inject("apiDbPath"), ANNA);
  tokens.jonas = await signInDemoUser(apiUrl, webUrl, inject("apiDbPath"), JONAS);
});
afterAll(async () => {
  await Promise.all(contexts.map((c) => c.close()));
  await browser?.close();
});

async function open(who: keyof typeof tokens, path: string, locale = "de-DE") {
  const context = await signedInContext(
    browser,
    { token: tokens[who] },
    { locale, viewport: { width: 1440, height: 900 } },
  );
  contexts.push(context);
  const { page, errors } = await openPage(context);
  await page.goto(webUrl + path);
  return { page, errors };
}

const rpc = <T>(who: keyof typeof tokens, procedure: string, input: unknown) =>
  callProcedure<T>(apiUrl, tokens[who], procedure, input);
const header = (page: Page) => page.getByText(/^[\d.]+ Firm(a|en)$/).first();
const countOf = async (page: Page) => Number((await header(page).textContent())!.split(" ")[0]!.replace(/\./g, ""));
const rowNames = (page: Page) => page.locator("tbody tr td:nth-child(2) a").allTextContents();
const param = (page: Page, name: string) => new URL(page.url()).searchParams.get(name);

// A shared machine runs these slowly; each test walks a whole path through the screens.
const SLOW = { timeout: 90_000 };

describe("companies list", SLOW, () => {
  it("searches and sorts the companies, keeping both in the address", async () => {
    const { page, errors } = await open("anna", "/companies");
    await header(page).waitFor();
    const { count } = await rpc<{ count: number }>("anna", "companies/total", {});
    expect(await countOf(page)).toBe(count);

    await page.getByRole("combobox").fill("Nordwind");
    await page.keyboard.press("Enter");
    await page.waitForURL((url) => url.searchParams.get("search") === "Nordwind");
    await expect.poll(() => rowNames(page)).toEqual(expect.arrayContaining(["Nordwind Rides", "Nordwind Cargo"]));
    expect(await page.getByRole("combobox").inputValue()).toBe("");

    await page.getByRole("button", { name: /^Sortieren/ }).click();
    await page.getByRole("menuitemradio", { name: "Name (A–Z)" }).click();
    await page.waitForURL((url) => url.searchParams.get("sort") === "name");
    expect(param(page, "search")).toBe("Nordwind");
    await expect.poll(() => rowNames(page)).toEqual(["Nordwind Cargo", "Nordwind Rides"]);
    expect(errors).toEqual([]);
  });

  it("pages forward as a new history entry", async () => {
    const { page, errors } = await open("anna", "/companies?sort=name");
    await header(page).waitFor();
    const first = await rowNames(page);
    await page.getByRole("button", { name: "Nächste Seite" }).click();
    await page.waitForURL((url) => url.searchParams.get("offset") === "50");
    await expect.poll(async () => (await rowNames(page))[0]).not.toBe(first[0]);
    await page.goBack();
    await page.waitForURL((url) => !url.searchParams.has("offset"));
    expect(errors).toEqual([]);
  });

  it("shows a company's people in the side panel and in the expanded row, and opens its profile", async () => {
    const { page, errors } = await open("anna", "/companies?search=Nordwind%20Rides");
    await page.getByRole("link", { name: "Nordwind Rides" }).click();
    const panel = page.getByRole("complementary", { name: "Nordwind Rides" });
    await panel.getByText("Greta Lindqvist").waitFor();
    expect(await panel.getByText("Personen", { exact: true }).isVisible()).toBe(true);

    await page.getByRole("button", { name: "Personen von Nordwind Rides anzeigen" }).click();
    await page.locator("tbody").getByText("Henrik Albers").waitFor();

    await panel.getByRole("button", { name: "Profil öffnen" }).click();
    await page.waitForURL((url) => /^\/companies\/[0-9a-f-]{36}$/.test(url.pathname));
    expect(errors).toEqual([]);
  });

  it("adds the selected companies to a new list from the bulk bar", async () => {
    const { page, errors } = await open("jonas", "/companies?sort=name");
    await header(page).waitFor();
    const checks = page.locator("tbody").getByRole("checkbox");
    await checks.nth(0).click();
    await checks.nth(1).click();
    const bar = page.getByRole("toolbar", { name: "2 ausgewählt" });
    await bar.getByRole("button", { name: "Zu Liste hinzufügen" }).click();
    await page.getByRole("menuitemradio", { name: "Liste erstellen" }).click();
    await page.getByText("2 zu „Neue Liste“ hinzugefügt.").waitFor();
    const lists = await rpc<{ name: string; size: number; subjectType: string }[]>("jonas", "lists/list", {
      filter: "all",
    });
    expect(lists.find((l) => l.name === "Neue Liste")).toMatchObject({ size: 2, subjectType: "company" });
    await expect.poll(() => checks.nth(0).getAttribute("aria-checked")).toBe("false");
    expect(errors).toEqual([]);
  });

  it("deletes a company from its row menu after asking by name", async () => {
    const { page, errors } = await open("jonas", "/companies?sort=name");
    await header(page).waitFor();
    const before = await countOf(page);
    const [name] = await rowNames(page);
    await page.getByRole("button", { name: `Aktionen für ${name}` }).click();
    await page.getByRole("menuitemradio", { name: "Löschen" }).click();
    const dialog = page.getByRole("alertdialog").or(page.getByRole("dialog"));
    await dialog.getByText(`„${name}“ löschen?`).waitFor();
    await dialog.getByRole("button", { name: "Löschen" }).click();
    await page.getByText("1 Firma gelöscht.").waitFor();
    await expect.poll(() => countOf(page)).toBe(before - 1);
    expect(await rowNames(page)).not.toContain(name);
    expect(errors).toEqual([]);
  });
});

describe("what a user may change among the team's companies", SLOW, () => {
  it("offers deleting only own companies and says which of a mixed selection it left", async () => {
    const rows = await rpc<{ name: string; can: { delete: boolean } }[]>("jonas", "companies/list", {
      scope: "team",
      sort: "name",
      limit: 50,
    });
    const [theirs, alsoTheirs] = rows.filter((r) => !r.can.delete);
    const own = rows.find((r) => r.can.delete)!;
    const { page, errors } = await open("jonas", "/companies?scope=team&sort=name");
    await header(page).waitFor();
    const toggle = (name: string) => page.getByRole("checkbox", { name: `${name} auswählen` }).click();

    // Nothing the colleague may delete: neither the bar nor the row menu offers it.
    await toggle(theirs!.name);
    await toggle(alsoTheirs!.name);
    const bar = page.getByRole("toolbar", { name: "2 ausgewählt" });
    await bar.getByRole("button", { name: "Zu Liste hinzufügen" }).waitFor();
    expect(await bar.getByRole("button", { name: "Löschen" }).count()).toBe(0);
    await page.getByRole("button", { name: `Aktionen für ${theirs!.name}` }).click();
    await page.getByRole("menuitemradio", { name: "Öffnen" }).waitFor();
    expect(await page.getByRole("menuitemradio", { name: "Löschen" }).count()).toBe(0);
    await page.keyboard.press("Escape");

    // A mixed selection: the own company goes, the other stays, and the toasts say both.
    await toggle(alsoTheirs!.name);
    await toggle(own.name);
    await page.getByRole("toolbar", { name: "2 ausgewählt" }).getByRole("button", { name: "Löschen" }).click();
    const dialog = page.getByRole("alertdialog").or(page.getByRole("dialog"));
    await dialog.getByRole("button", { name: "Löschen" }).click();
    await page.getByText("1 Firma gelöscht.").waitFor();
    await page.getByText("1 Firma nicht gelöscht — löschen kannst du nur eigene Firmen.").waitFor();
    await expect.poll(() => rowNames(page)).toContain(theirs!.name);
    expect(await rowNames(page)).not.toContain(own.name);
    expect(errors).toEqual([]);
  });
});

describe("company profile", SLOW, () => {
  it("shows the brand with its legal entity, sibling brands, facts and key people, and switches tabs", async () => {
    const { page, errors } = await open("anna", "/companies?search=Nordwind%20Rides");
    await page.getByRole("link", { name: "Nordwind Rides" }).click();
    await page
      .getByRole("complementary", { name: "Nordwind Rides" })
      .getByRole("button", { name: "Profil öffnen" })
      .click();
    await page.getByRole("heading", { name: "Nordwind Rides", level: 1 }).waitFor();
    expect(await page.getByRole("button", { name: "Marke von Nordwind Mobility" }).isVisible()).toBe(true);
    expect(await page.getByRole("button", { name: "Nordwind Cargo" }).isVisible()).toBe(true);
    await page.getByRole("button", { name: /Greta Lindqvist/ }).waitFor();
    expect(await page.getByText("Sehr stark").count()).toBeGreaterThan(0);

    await page.getByRole("tab", { name: "Funding" }).click();
    await page.getByText("Noch keine Finanzierungsdaten").waitFor();

    await page.getByRole("button", { name: "Nordwind Cargo" }).click();
    await page.getByRole("heading", { name: "Nordwind Cargo", level: 1 }).waitFor();
    await page.getByRole("button", { name: "← Zurück zu Firmen" }).click();
    await page.getByRole("heading", { name: "Nordwind Rides", level: 1 }).waitFor();
    expect(errors).toEqual([]);
  });

  it("asks for a domain before enriching, and moves to the company that already has it", async () => {
    const [pair] = (
      await rpc<{ id: string; name: string }[]>("anna", "companies/list", {
        search: "Brightwave Analytics",
        sort: "name",
      })
    ).filter((c) => c.name === "Brightwave Analytics");
    const { page, errors } = await open("anna", `/companies/${pair!.id}`);
    await page.getByRole("button", { name: "Mehr" }).click();
    await page.getByRole("menuitemradio", { name: "Firma anreichern" }).click();
    const dialog = page.getByRole("dialog", { name: "Firma anreichern" });
    const domain = dialog.getByLabel("Offizielle Website-Domain");
    expect(await domain.evaluate((el) => el === document.activeElement)).toBe(true);
    await domain.fill("abc");
    await dialog.getByRole("button", { name: "Anreichern" }).click();
    await dialog.getByText("Name und Domain sind Pflicht.").waitFor();

    await domain.fill("brightwave.example");
    await dialog.getByRole("button", { name: "Anreichern" }).click();
    await page.getByText("Firma mit dem bestehenden Profil verbunden — die Daten waren schon im System.").waitFor();
    await page.getByRole("heading", { name: "Brightwave Analytics GmbH", level: 1 }).waitFor();
    expect(new URL(page.url()).pathname).not.toContain(pair!.id);
    expect(errors).toEqual([]);
  });

  it("sends tip addresses for a company with a domain, focused on them", async () => {
    const { page, errors } = await open("jonas", "/companies?sort=name");
    await header(page).waitFor();
    await page
      .locator("tbody tr")
      .first()
      .getByRole("button", { name: /^Aktionen für/ })
      .click();
    await page.getByRole("menuitemradio", { name: "Öffnen" }).click();
    await page.getByRole("button", { name: "Mehr" }).click();
    await page.getByRole("menuitemradio", { name: "Firma anreichern" }).click();
    const dialog = page.getByRole("dialog", { name: "Firma anreichern" });
    await dialog.getByText(/^Domain: /).waitFor();
    const tips = dialog.getByLabel("Tipp-URLs");
    expect(await tips.evaluate((el) => el === document.activeElement)).toBe(true);
    await tips.fill("https://example.com/presse\n\nhttps://example.com/about");
    await dialog.getByRole("button", { name: "Anreichern" }).click();
    await page.getByText("Anreicherung läuft — das Profil füllt sich im Hintergrund.").waitFor();
    await expect.poll(() => dialog.count()).toBe(0);
    expect(errors).toEqual([]);
  });
});

describe("legal entities", SLOW, () => {
  it("filters by record status and opens an organisation with its facts, identifiers and brands", async () => {
    const { page, errors } = await open("anna", "/legal-companies");
    const legalHeader = page.getByText(/^[\d.]+ juristische Organisation(en)?$/).first();
    await legalHeader.waitFor();
    await page.getByRole("button", { name: "Provisorisch" }).click();
    await page.waitForURL((url) => url.searchParams.get("recordStatus") === "provisional");
    const { count } = await rpc<{ count: number }>("anna", "legalOrganisations/total", { recordStatus: "provisional" });
    await expect.poll(() => legalHeader.textContent()).toMatch(new RegExp(`^${count} `));
    await page.getByRole("button", { name: "Alle" }).click();
    await page.waitForURL((url) => !url.searchParams.has("recordStatus"));

    await page.getByRole("combobox").fill("Nordwind");
    await page.keyboard.press("Enter");
    await page.getByRole("cell", { name: "Nordwind Mobility", exact: true }).click();
    await page.getByRole("heading", { name: "Nordwind Mobility", level: 1 }).waitFor();
    expect(await page.getByText("Nordwind Mobility GmbH", { exact: true }).count()).toBeGreaterThan(0);
    await page.getByText("25.000,00 €").waitFor();
    await page.getByText("DE 318 422 907").waitFor();
    await page.getByText("8.000.000 €").first().waitFor();

    await page
      .getByRole("button", { name: /Nordwind Cargo/ })
      .first()
      .click();
    await page.getByRole("heading", { name: "Nordwind Cargo", level: 1 }).waitFor();
    expect(errors).toEqual([]);
  });

  it("enriches from a description and merges a provisional organisation into the verified one", async () => {
    const provisional = (
      await rpc<{ id: string; name: string }[]>("anna", "legalOrganisations/list", { search: "Brightwave" })
    ).find((o) => o.name === "Brightwave")!;
    const { page, errors } = await open("anna", `/legal-companies/${provisional.id}`);
    await page.getByRole("heading", { name: "Brightwave", level: 1 }).waitFor();

    await page.getByRole("button", { name: "Anreichern / Aktualisieren" }).click();
    const enrich = page.getByRole("dialog", { name: "Juristische Organisation anreichern" });
    await enrich.getByRole("button", { name: "Anreichern" }).click();
    await enrich.getByText("Name und Domain sind Pflicht.").waitFor();
    await enrich.getByLabel("Beschreibung / Tipp").fill("Offiziell: Brightwave Analytics GmbH, HRB 177204");
    await enrich.getByRole("button", { name: "Anreichern" }).click();
    await page.getByText("Anreicherung läuft — die Registerdaten füllen sich im Hintergrund.").waitFor();

    await page.getByRole("button", { name: "Zusammenführen" }).click();
    const merge = page.getByRole("dialog", { name: "Juristische Organisationen zusammenführen" });
    await merge.getByLabel("Zusammenführen mit…").fill("Brightwave Ana");
    await merge.getByRole("button", { name: "Brightwave Analytics" }).click();
    await merge.getByText("Welche Organisation behalten?").waitFor();
    await merge.getByRole("button", { name: "Brightwave", exact: true }).click();
    const confirmDialog = page.getByRole("alertdialog").or(page.getByRole("dialog").last());
    await confirmDialog.getByText("Mit Brightwave Analytics zusammenführen?", { exact: false }).waitFor();
    await confirmDialog.getByRole("button", { name: "Zusammenführen" }).click();
    await page.getByText("Juristische Organisationen zusammengeführt.").waitFor();
    // A provisional organisation always goes into the verified one, so the page moves there.
    await page.getByRole("heading", { name: "Brightwave Analytics", level: 1 }).waitFor();
    expect(new URL(page.url()).pathname).not.toContain(provisional.id);
    expect(errors).toEqual([]);
  });
});

describe("a team's legal entity", SLOW, () => {
  it("offers no merge where the server would refuse one, and suggests only what merges", async () => {
    const accounts = await rpc<{ accountId: string; kind: string }[]>("anna", "team/myAccounts", {});
    const team = accounts.find((a) => a.kind === "team")!;
    const teams = await rpc<{ id: string; name: string }[]>("anna", "legalOrganisations/list", {
      scope: "team",
      teamAccountId: team.accountId,
      recordStatus: "all",
      limit: 50,
    });
    const own = await rpc<{ id: string; name: string }[]>("anna", "legalOrganisations/list", { recordStatus: "all" });
    const teamsOnly = teams.find((t) => !own.some((o) => o.id === t.id))!;
    const { page, errors } = await open("anna", `/legal-companies/${teamsOnly.id}`);
    await page.getByRole("heading", { name: teamsOnly.name, level: 1 }).waitFor();
    await page.getByRole("button", { name: "Anreichern / Aktualisieren" }).waitFor();
    expect(await page.getByRole("button", { name: "Zusammenführen" }).count()).toBe(0);
    expect(
      await rpc("anna", "legalOrganisations/suggest", { q: teamsOnly.name, excludeLegalOrganisationId: own[0]!.id }),
    ).toEqual([]);
    expect(errors).toEqual([]);
  });
});

describe("company duplicates", SLOW, () => {
  it("merges a pair after confirmation, keeping the chosen name", async () => {
    const { page, errors } = await open("anna", "/companies/dubletten");
    await page.getByRole("heading", { name: "Firmen-Dubletten" }).waitFor();
    const card = page.locator("section").filter({ hasText: "Kontor 1 Handelshaus" });
    await card.getByText("97% Match").waitFor();
    expect(await card.getByText("Gleiche Domain").isVisible()).toBe(true);
    const keptSide = card.locator("div", { has: page.getByText("Name behalten", { exact: true }) }).last();
    const keptName = async () =>
      ((await keptSide.textContent()) ?? "").includes("Kontor 1") ? "Kontor 1 Handelshaus" : "Kontor Eins";
    const first = await keptName();
    const chosen = first === "Kontor Eins" ? "Kontor 1 Handelshaus" : "Kontor Eins";
    await card.getByRole("button", { name: "Tauschen" }).click();
    await expect.poll(keptName).toBe(chosen);

    await card.getByRole("button", { name: "Zusammenführen" }).click();
    const dialog = page.getByRole("alertdialog").or(page.getByRole("dialog"));
    await dialog.getByText(`„${chosen}“ bleibt`, { exact: false }).waitFor();
    await dialog.getByRole("button", { name: "Zusammenführen" }).click();
    await page.getByText("Firmen zusammengeführt.").waitFor();
    await expect.poll(() => card.count()).toBe(0);
    const left = await rpc<{ name: string }[]>("anna", "companies/list", { search: "Kontor", sort: "name" });
    expect(left.map((c) => c.name)).toEqual([chosen]);
    expect(errors).toEqual([]);
  });
});

describe("the team view", SLOW, () => {
  it.each(["companies", "legalOrganisations"])(
    "of %s reads the list once and only with the team",
    async (namespace) => {
      const context = await signedInContext(
        browser,
        { token: tokens.anna },
        { viewport: { width: 1440, height: 900 } },
      );
      contexts.push(context);
      const { page } = await openPage(context);
      const reads: (string | undefined)[] = [];
      page.on("request", (request) => {
        if (request.url().endsWith(`/rpc/${namespace}/list`)) reads.push(request.postDataJSON()?.json?.teamAccountId);
      });
      await page.goto(`${webUrl}/${namespace === "companies" ? "companies" : "legal-companies"}?scope=team`);
      // A row of records, not the loading row.
      await page
        .locator("tbody tr")
        .filter({ has: page.getByRole("checkbox") })
        .first()
        .waitFor();
      const accounts = await rpc<{ accountId: string; kind: string; active: boolean }[]>("anna", "team/myAccounts", {});
      const teams = accounts.filter((a) => a.kind === "team");
      expect(reads).toEqual([(teams.find((t) => t.active) ?? teams[0])!.accountId]);
    },
  );
});
