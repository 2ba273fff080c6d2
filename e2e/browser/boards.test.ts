import { readFile } from "node:fs/promises";
import type { Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";
import { openPage, demoUserInChromium } from "./chromium";
import { signedInContext } from "./session";

// Boards, grouping, attributes and CSV of a list in the browser build, against the real server.

const webUrl = inject("webUrl");
const ANNA = "anna.becker@nordlicht.example";

const { session, rpc } = demoUserInChromium(ANNA, { locale: "de-DE", viewport: { width: 1440, height: 900 } });

interface Pipeline {
  listId: string;
  fieldId: string;
  people: { id: string; name: string; company: string | null }[];
  stages: { id: string; name: string }[];
}

/** A static list of four people, two stages, a number attribute and a board view summing it. */
async function pipeline(name: string, layout: "board" | "table" = "board"): Promise<Pipeline> {
  const { id: listId } = await rpc<{ id: string }>("lists/create", { name, subjectType: "person" });
  const network = await rpc<{ id: string; displayName: string; company: string | null }[]>("people/list", {
    limit: 40,
  });
  const people = network
    .filter((p) => p.company)
    .slice(0, 4)
    .map((p) => ({ id: p.id, name: p.displayName, company: p.company }));
  await rpc("lists/addMembers", { listId, subjectIds: people.map((p) => p.id) });
  for (const stage of ["Erstkontakt", "Angebot"]) await rpc("lists/createStage", { listId, name: stage });
  const { stages } = await rpc<{ stages: Pipeline["stages"] }>("lists/stages", { listId });
  const field = await rpc<{ id: string }>("customFields/create", {
    subjectType: "person",
    scope: "list",
    listId,
    key: "ticket",
    label: "Ticket",
    dataType: "number",
  });
  for (const [i, value] of [1000, 500, 250].entries()) {
    await rpc("lists/moveToStage", { listId, subjectId: people[i]!.id, stageId: stages[0]!.id });
    await rpc("customFields/setValue", { fieldId: field.id, subjectId: people[i]!.id, listId, value });
  }
  const column = `custom.${field.id}`;
  await rpc("views/create", {
    listId,
    name: "Pipeline",
    defaultLayout: layout,
    layoutConfig: {
      table: { columns: ["name", "company", column], groupBy: null },
      board: { title: "name", groupBy: "stage", sumField: column },
    },
  });
  return { listId, fieldId: field.id, people, stages };
}

async function openList(listId: string) {
  const { page, errors } = await openPage(session.context);
  await page.goto(`${webUrl}/listen/${listId}`);
  await page.getByRole("tab", { name: /Pipeline/ }).waitFor();
  return { page, errors };
}

const column = (page: Page, label: string) => page.getByRole("region", { name: label, exact: true });
const cardIn = (page: Page, label: string, name: string) =>
  column(page, label).locator("[data-card]").filter({ hasText: name });
const stageOf = async (listId: string, subjectId: string) =>
  (await rpc<{ assignments: { subjectId: string; stageId: string }[] }>("lists/stages", { listId })).assignments.find(
    (a) => a.subjectId === subjectId,
  )?.stageId ?? null;

describe("board", () => {
  it("shows the stage sums at once and moves a dragged card into another stage", async () => {
    const p = await pipeline("E2E Board");
    const { page, errors } = await openList(p.listId);
    const first = column(page, "Erstkontakt");
    await expect.poll(() => first.textContent()).toContain("1.750");
    await cardIn(page, "Erstkontakt", p.people[0]!.name).dragTo(column(page, "Angebot"));
    await cardIn(page, "Angebot", p.people[0]!.name).waitFor();
    await expect.poll(() => stageOf(p.listId, p.people[0]!.id)).toBe(p.stages[1]!.id);
    await expect.poll(() => column(page, "Angebot").textContent()).toContain("1.000");
    expect(errors).toEqual([]);
  });

  it("moves a card without a mouse through its menu, also out of every stage", async () => {
    const p = await pipeline("E2E Tastatur");
    const { page, errors } = await openList(p.listId);
    const menu = page.getByRole("button", { name: `${p.people[1]!.name} in eine andere Stufe verschieben` });
    await menu.focus();
    await page.keyboard.press("Enter");
    await page.getByRole("menuitemradio", { name: "Ohne Stufe" }).click();
    await expect.poll(() => stageOf(p.listId, p.people[1]!.id)).toBeNull();
    await cardIn(page, "Ohne Stufe", p.people[1]!.name).waitFor();
    expect(errors).toEqual([]);
  });

  it("adds a stage and, grouped by company, says why cards do not move", async () => {
    const p = await pipeline("E2E Stufen");
    const { page, errors } = await openList(p.listId);
    await page.getByLabel("Name der Stufe").fill("Zusage");
    await page.getByRole("button", { name: "Stufe hinzufügen" }).click();
    await column(page, "Zusage").waitFor();
    // A second stage of that name (in any case) is refused at the field, the name kept to be changed.
    await page.getByLabel("Name der Stufe").fill("zusage");
    await page.getByRole("button", { name: "Stufe hinzufügen" }).click();
    await expect.poll(() => page.getByRole("alert").textContent()).toBe("Die Stufe „zusage“ gibt es schon.");
    expect(await page.getByLabel("Name der Stufe").inputValue()).toBe("zusage");
    await page.getByLabel("Gruppieren").selectOption({ label: "Firma" });
    await page.getByText("Verschieben geht nur, wenn nach Stufe gruppiert wird").waitFor();
    await column(page, p.people[0]!.company!).waitFor();
    expect(await page.locator("[draggable=true]").count()).toBe(0);
    expect(errors).toEqual([]);
  });
});

describe("table", () => {
  it("groups by stage at once with every member in a section, and keeps the grouping in the view", async () => {
    const p = await pipeline("E2E Gruppen", "table");
    const { page, errors } = await openList(p.listId);
    await page.getByLabel("Gruppieren").selectOption({ label: "Stufe" });
    await expect.poll(() => page.getByRole("region", { name: "Erstkontakt" }).getByRole("row").count()).toBe(4);
    await expect.poll(() => page.getByRole("region", { name: "Ohne Angabe" }).getByRole("row").count()).toBe(2);
    await expect
      .poll(
        async () =>
          (await rpc<{ layoutConfig: { table: { groupBy: string } } }[]>("views/list", p)).at(0)!.layoutConfig.table
            .groupBy,
      )
      .toBe("stage");
    expect(errors).toEqual([]);
  });

  it("creates an attribute shown as a column and edits a number cell", async () => {
    const p = await pipeline("E2E Attribute", "table");
    const { page, errors } = await openList(p.listId);
    await page.getByRole("button", { name: "Attribute", exact: true }).click();
    await page.getByRole("button", { name: "Neues Attribut" }).click();
    await page.getByLabel("Name des Attributs").fill("Quelle");
    await page.getByRole("button", { name: "Attribut anlegen" }).click();
    const box = page.getByRole("checkbox", { name: "Spalte: Quelle" });
    await box.click();
    await page.getByRole("columnheader", { name: /Quelle/ }).waitFor();

    const row = page.getByRole("row", { name: new RegExp(p.people[3]!.name) });
    await row.getByRole("button", { name: "Wert bearbeiten" }).first().click();
    await row.getByLabel("Ticket").fill("1,5");
    await row.getByLabel("Ticket").press("Enter");
    await expect
      .poll(async () => {
        const list = await rpc<{ members: { id: string; custom: Record<string, unknown> }[] }>("lists/get", {
          id: p.listId,
          columns: [`custom.${p.fieldId}`],
        });
        return list.members.find((m) => m.id === p.people[3]!.id)!.custom[`custom.${p.fieldId}`];
      })
      .toBe(1.5);
    expect(errors).toEqual([]);
  });
});

describe("CSV", () => {
  const file = (text: string) => ({ name: "kontakte.csv", mimeType: "text/csv", buffer: Buffer.from(text) });

  // A German user's file is the download test's below.
  it("exports an English user's file with English column headers", async () => {
    const p = await pipeline("E2E Export English", "table");
    const context = await signedInContext(session.browser, { token: session.token }, { locale: "en-GB" });
    try {
      const { page, errors } = await openPage(context);
      await page.goto(`${webUrl}/listen/${p.listId}`);
      await page.getByRole("button", { name: "Actions for Pipeline" }).click();
      const download = page.waitForEvent("download");
      await page.getByRole("menuitemradio", { name: "Export CSV" }).click();
      const csv = await readFile((await (await download).path())!, "utf8");
      expect(csv.split("\r\n")[0]!.split(";").slice(0, 7)).toEqual([
        "\uFEFFName",
        "Email",
        "Company",
        "Role",
        "Location",
        "Stage",
        "Tags",
      ]);
      expect(errors).toEqual([]);
    } finally {
      await context.close();
    }
  });

  it("imports a chosen file with its columns mapped from the header", async () => {
    const p = await pipeline("E2E Import", "table");
    const { page, errors } = await openList(p.listId);
    await page.getByRole("button", { name: "Aktionen für Pipeline" }).click();
    await page.getByRole("menuitemradio", { name: "Importieren" }).click();
    const chooser = page.waitForEvent("filechooser");
    await page.getByLabel("CSV-Datei wählen oder hierher ziehen").click();
    await (
      await chooser
    ).setFiles(file("\uFEFFName;E-Mail;Ticket\r\nImport Eins;eins@import.example;2,5\r\nImport Zwei;;\r\n"));
    await page.getByText("2 Zeilen erkannt.").waitFor();
    expect(await page.getByLabel("Zuordnung für Ticket").inputValue()).toBe(`field:${p.fieldId}`);
    await page.getByRole("button", { name: "2 Zeilen importieren" }).click();
    await page.getByText("2 importiert — 2 neu, 0 über E-Mail erkannt.").waitFor();
    await expect.poll(async () => (await rpc<{ size: number }>("lists/get", { id: p.listId })).size).toBe(6);
    expect(errors).toEqual([]);
  });

  it("reads a Windows-1252 file as its letters: preview, mapped header and stored names", async () => {
    const { listId } = await pipeline("E2E Windows-1252", "table");
    const fields = await rpc<{ id: string; label: string }[]>("customFields/list", { listId });
    const ticketSize = fields.find((f) => f.label === "Ticketgröße")!;
    const { page, errors } = await openList(listId);
    await page.getByRole("button", { name: "Aktionen für Pipeline" }).click();
    await page.getByRole("menuitemradio", { name: "Importieren" }).click();
    const chooser = page.waitForEvent("filechooser");
    await page.getByLabel("CSV-Datei wählen oder hierher ziehen").click();
    const fixture = new URL("../../web/src/features/lists/fixtures/kontakte-windows-1252.csv", import.meta.url);
    await (await chooser).setFiles({ name: "kontakte.csv", mimeType: "text/csv", buffer: await readFile(fixture) });
    await page.getByText("2 Zeilen erkannt.").waitFor();
    await page.getByText("Jörg Weiß", { exact: true }).waitFor();
    await page.getByText("Budget 5 € – „grob“", { exact: true }).waitFor();
    expect(await page.getByLabel("Zuordnung für Ticketgröße").inputValue()).toBe(`field:${ticketSize.id}`);
    await page.getByRole("button", { name: "2 Zeilen importieren" }).click();
    await page.getByText("2 importiert — 2 neu, 0 über E-Mail erkannt.").waitFor();
    const { csv } = await rpc<{ csv: string }>("lists/exportCsv", { id: listId });
    expect(csv).toContain("Jörg Weiß;joerg.weiss@import.example;");
    expect(csv).toContain("Renée Zoë Brühl");
    expect(csv).not.toContain("\uFFFD");
    expect(errors).toEqual([]);
  });

  it("takes a file dropped from outside and refuses one without data rows", async () => {
    const p = await pipeline("E2E Drop", "table");
    const { page, errors } = await openList(p.listId);
    await page.getByRole("button", { name: "Aktionen für Pipeline" }).click();
    await page.getByRole("menuitemradio", { name: "Importieren" }).click();
    const drop = async (text: string) => {
      const transfer = await page.evaluateHandle((content) => {
        const data = new DataTransfer();
        data.items.add(new File([content], "drop.csv", { type: "text/csv" }));
        return data;
      }, text);
      const area = page.getByLabel("CSV-Datei wählen oder hierher ziehen");
      await area.dispatchEvent("dragover", { dataTransfer: transfer });
      await area.dispatchEvent("drop", { dataTransfer: transfer });
    };
    await drop("Name\n");
    await page.getByText("Die Datei braucht eine Kopfzeile und mindestens eine Datenzeile.").waitFor();
    await drop("Vollstaendiger Name,Telefon\nGedroppt,123\n");
    await page.getByText("1 Zeilen erkannt.").waitFor();
    expect(await page.getByLabel("Zuordnung für Vollstaendiger Name").inputValue()).toBe("name");
    expect(errors).toEqual([]);
  });

  it("exports the list as a download whose formula cells are neutralised", async () => {
    const p = await pipeline("E2E =Export", "table");
    await rpc("lists/quickAdd", { listId: p.listId, name: "=HYPERLINK(1)" });
    const { page, errors } = await openList(p.listId);
    await page.getByRole("button", { name: "Aktionen für Pipeline" }).click();
    const download = page.waitForEvent("download");
    await page.getByRole("menuitemradio", { name: "CSV exportieren" }).click();
    const saved = await download;
    expect(saved.suggestedFilename()).toMatch(/^E2E-Export-\d{4}-\d{2}-\d{2}\.csv$/);
    const text = await readFile((await saved.path())!, "utf8");
    expect(text.startsWith("\uFEFFName;E-Mail;")).toBe(true);
    expect(text).toContain("\r\n'=HYPERLINK(1);");
    await page.getByText("5 Zeilen exportiert.").waitFor();
    expect(errors).toEqual([]);
  });
});
