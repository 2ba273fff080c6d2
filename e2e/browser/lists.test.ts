import type { Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";
import { openDatabase } from "api-server/test-support";
import { openPage, demoUserInChromium } from "./chromium";

// Lists in the browser build against the real server and its demo data, as the second demo user.

const webUrl = inject("webUrl");
const JONAS = "jonas.weber@nordlicht.example";

interface Summary {
  id: string;
  name: string;
  kind: string;
  size: number;
  isPinned: boolean;
  sharedTeams: { accountId: string }[];
}
const { session, rpc } = demoUserInChromium(JONAS, { locale: "de-DE", viewport: { width: 1440, height: 900 } });
const listNamed = async (name: string) =>
  (await rpc<Summary[]>("lists/list", { filter: "all" })).find((l) => l.name === name);

async function open(path: string) {
  const { page, errors } = await openPage(session.context);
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

interface View {
  id: string;
  name: string;
  extraFilter: { children: { field: string }[] } | null;
  sort: { field: string; direction: string } | null;
}

describe("list workspace", () => {
  it("works through views: filter and sort saved, members added and removed, views switched, pin and share", async () => {
    const { id } = await rpc<{ id: string }>("lists/create", { name: "E2E Arbeitsfläche", subjectType: "person" });
    const people = await rpc<{ id: string }[]>("people/list", { networkChannel: "all", limit: 20 });
    await rpc("lists/addMembers", { listId: id, subjectIds: people.map((p) => p.id) });
    const views = () => rpc<View[]>("views/list", { listId: id });
    const size = async () => (await rpc<{ size: number }>("lists/get", { id })).size;
    const { page, errors } = await open(`/listen/${id}`);

    // A list without a view shows the first-view card only.
    await page.getByText("Beginne mit einer Ansicht").waitFor();
    await page.getByRole("button", { name: /^Tabelle/ }).click();
    await page.getByLabel("Name der Ansicht").fill("Alle");
    await page.getByLabel("Name der Ansicht").press("Enter");
    await page.getByRole("tab", { name: "Alle" }).waitFor();
    const count = page.getByText(/^[\d.]+ Person(en)?$/).last();
    await expect.poll(() => count.textContent()).toBe("20 Personen");

    // Filtering by a tag is saved into the view.
    await page.getByRole("button", { name: /^Tags/ }).first().click();
    await page.getByRole("dialog", { name: "Tags" }).getByRole("option").first().click();
    await page.keyboard.press("Escape");
    await expect.poll(async () => (await views())[0]!.extraFilter?.children[0]?.field).toBe("tag");
    await expect.poll(async () => Number((await count.textContent())!.split(" ")[0])).toBeLessThan(20);

    // Sorting from the column menu of a custom column is saved into the view too.
    const [field] = await rpc<{ id: string }[]>("customFields/list", { subjectType: "person", listId: id });
    const [view] = await views();
    await rpc("views/update", {
      id: view!.id,
      layoutConfig: {
        table: { columns: ["name", `custom.${field!.id}`], groupBy: null },
        board: { title: "name", subtitle: null, badges: [], footer: null, groupBy: "stage", sumField: null },
      },
    });
    await page.reload();
    await page.getByRole("button", { name: "Spalte Ticketgröße: Optionen" }).click();
    await page.getByRole("menuitemradio", { name: "Absteigend sortieren" }).click();
    await expect
      .poll(async () => (await views())[0]!.sort)
      .toEqual({ field: `custom.${field!.id}`, direction: "desc" });

    // A second view without a filter shows every member; switching back brings the filter back.
    await rpc("views/create", {
      listId: id,
      name: "Ungefiltert",
      defaultLayout: "table",
      layoutConfig: { table: { columns: ["name"] }, board: { title: "name" } },
    });
    await page.reload();
    await page.getByRole("tab", { name: "Ungefiltert" }).click();
    await expect.poll(() => count.textContent()).toBe("20 Personen");
    await page.getByRole("tab", { name: "Alle" }).click();
    await expect.poll(async () => Number((await count.textContent())!.split(" ")[0])).toBeLessThan(20);
    await page.getByRole("tab", { name: "Ungefiltert" }).click();

    // A new person inline, then removing a member after the confirmation.
    await page.getByRole("button", { name: "Neue Person" }).click();
    await page.getByLabel("Name", { exact: true }).fill("Erika Eingefügt");
    await page.getByLabel("Name", { exact: true }).press("Enter");
    await page.getByText("Erika Eingefügt angelegt.").waitFor();
    await expect.poll(size).toBe(21);
    await page.getByRole("checkbox", { name: "Erika Eingefügt auswählen" }).click();
    await page.getByRole("button", { name: "1 entfernen" }).click();
    await page.getByRole("dialog").getByRole("button", { name: "Löschen" }).click();
    await page.getByText("1 aus der Liste entfernt.").waitFor();
    await expect.poll(size).toBe(20);

    // Pin and share from the header.
    await page.getByRole("button", { name: "Anheften" }).click();
    await expect.poll(async () => (await listNamed("E2E Arbeitsfläche"))!.isPinned).toBe(true);
    await page.getByRole("button", { name: "Aktionen", exact: true }).click();
    await page
      .getByRole("menuitemradio", { name: /^In Team teilen: / })
      .first()
      .click();
    await expect.poll(async () => (await rpc<unknown[]>("lists/shares", { id })).length).toBe(1);
    await page.locator("header", { hasText: "E2E Arbeitsfläche" }).getByText("Für das Team freigegeben").waitFor();
    expect(errors).toEqual([]);
  }, 120_000);

  it("offers nothing on a list shared in but what a reader can do", async () => {
    const shared = (await rpc<{ id: string; name: string }[]>("lists/sharedIn", {})).find(
      (l) => l.name === "Investoren Seed-Runde",
    )!;
    await rpc("views/create", {
      listId: shared.id,
      name: "Meine Sicht",
      defaultLayout: "table",
      layoutConfig: { table: { columns: ["name", "company"] }, board: { title: "name" } },
    });
    const { page, errors } = await open(`/listen/${shared.id}`);
    await page.getByText(/^Geteilt aus „/).waitFor();
    await page.getByRole("tab", { name: "Meine Sicht" }).waitFor();
    await page.getByRole("button", { name: "Aktionen", exact: true }).click();
    const menu = page.getByRole("menuitemradio");
    await menu.first().waitFor();
    expect(await menu.allTextContents()).toEqual(["Duplizieren", "Aus diesem Bereich entfernen"]);
    await page.keyboard.press("Escape");
    // Members can be looked at only: no adding, no inline creation, no row menu to open or remove.
    await page
      .getByRole("checkbox", { name: /auswählen$/ })
      .first()
      .waitFor();
    for (const name of ["Hinzufügen", "Neue Person", "Anheften"]) {
      expect(await page.getByRole("button", { name, exact: true }).count(), name).toBe(0);
    }
    expect(
      await page
        .locator("tbody")
        .getByRole("button", { name: /^Aktionen für / })
        .count(),
    ).toBe(0);
    // Its attributes can be shown as columns of the reader's own view, not made or archived.
    await page.getByRole("button", { name: "Attribute", exact: true }).click();
    await page
      .getByRole("checkbox", { name: /^Spalte: / })
      .first()
      .waitFor();
    for (const name of ["Neues Attribut", "Archivieren"]) {
      expect(await page.getByRole("button", { name, exact: true }).count(), name).toBe(0);
    }
    expect(errors).toEqual([]);
  });

  it("keeps its frame when a filter saved into the view is refused, and lets the user remove it", async () => {
    const { id } = await rpc<{ id: string }>("lists/create", { name: "E2E Abgelehnter Filter", subjectType: "person" });
    const people = await rpc<{ id: string; displayName: string }[]>("people/list", { networkChannel: "all", limit: 3 });
    await rpc("lists/addMembers", { listId: id, subjectIds: people.map((p) => p.id) });
    const field = await rpc<{ id: string }>("customFields/create", {
      subjectType: "person",
      scope: "list",
      listId: id,
      key: "termin",
      label: "Nächster Termin",
      dataType: "date",
    });
    const view = await rpc<{ id: string }>("views/create", {
      listId: id,
      name: "Termine",
      defaultLayout: "table",
      layoutConfig: { table: { columns: ["name"] }, board: { title: "name" } },
    });
    // A date attribute "is" a word: the server answers no page for it. Written into the view as a
    // view saved before such filters were refused would hold it.
    const refused = { op: "and", children: [{ field: `custom.${field.id}`, op: "eq", value: "morgen" }] };
    const db = openDatabase(inject("apiDbPath"));
    try {
      db.prepare("UPDATE list_view SET extra_filter_json = ? WHERE id = ?").run(JSON.stringify(refused), view.id);
    } finally {
      db.close();
    }
    const { page, errors } = await open(`/listen/${id}`);

    // The frame stays, also after a reload: back link, header, view bar, and the reason at the filter.
    for (const round of ["opened", "reloaded"]) {
      if (round === "reloaded") await page.reload();
      const alert = page.getByRole("alert").filter({ hasText: "Die Mitglieder lassen sich so nicht zeigen" });
      await alert.waitFor();
      expect(await alert.textContent(), round).toContain("braucht ein Datum als Wert");
      await page.getByRole("link", { name: "← Listen", exact: true }).waitFor();
      await page.getByRole("heading", { name: "E2E Abgelehnter Filter" }).waitFor();
      await page.getByRole("tab", { name: "Termine" }).waitFor();
    }

    // Removing the refused condition brings the members back and is saved into the view.
    await page.getByRole("button", { name: "Filter entfernen", exact: true }).click();
    for (const person of people) await page.locator("main tbody").getByText(person.displayName).first().waitFor();
    expect(
      await page.getByRole("alert").filter({ hasText: "Die Mitglieder lassen sich so nicht zeigen" }).count(),
    ).toBe(0);
    await expect.poll(async () => (await rpc<View[]>("views/list", { listId: id }))[0]!.extraFilter ?? null).toBeNull();
    // A refused page shows as a 400 in the console; nothing else may go wrong.
    expect(errors.filter((e) => !e.includes("400"))).toEqual([]);
  }, 60_000);

  it("shows a company list's members in its table view", async () => {
    const { id } = await rpc<{ id: string }>("lists/create", { name: "E2E Firmenliste", subjectType: "company" });
    const companies = await rpc<{ id: string; name: string }[]>("companies/list", { sort: "name", limit: 3 });
    await rpc("lists/addMembers", { listId: id, subjectIds: companies.map((c) => c.id) });
    const { page, errors } = await open(`/listen/${id}`);

    await page.getByRole("button", { name: /^Tabelle/ }).click();
    await page.getByLabel("Name der Ansicht").fill("Alle");
    await page.getByLabel("Name der Ansicht").press("Enter");
    await page.getByRole("tab", { name: "Alle" }).waitFor();
    for (const company of companies) await page.locator("main tbody").getByText(company.name).first().waitFor();
    await page.getByText("3 Firmen", { exact: true }).last().waitFor();
    expect(errors).toEqual([]);
  }, 60_000);
});
