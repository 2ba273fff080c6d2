import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { csvCell, csvFilename } from "../src/lists/list-csv";
import { demoCalls, type SeededServer, startSeededServer, type TestServer } from "./support";

// Stages, board figures, attributes and CSV of lists, against the real server and the demo data.

let server: TestServer;
let tokens: SeededServer["tokens"];
let teamId: string;

const { call, ok } = demoCalls(() => ({ server, tokens }));
const one = <T>(sql: string, ...args: unknown[]) => server.db.prepare(sql).get(...args) as T;
const DAY = 86_400_000;

/** Anna's static list with three of her people, a stage pair and a number attribute of the list. */
async function pipeline(name: string) {
  const { id: listId } = await ok("anna", "lists/create", { name, subjectType: "person" });
  const home = one<{ home: string }>("SELECT home_account_id AS home FROM list WHERE id = ?", listId).home;
  const people = server.db
    .prepare("SELECT id FROM person WHERE home_account_id = ? AND deleted_at IS NULL ORDER BY id LIMIT 3")
    .all(home) as { id: string }[];
  const ids = people.map((p) => p.id);
  await ok("anna", "lists/addMembers", { listId, subjectIds: ids });
  await ok("anna", "lists/createStage", { listId, name: "Erstgespräch" });
  await ok("anna", "lists/createStage", { listId, name: " Angebot " });
  const { stages } = await ok("anna", "lists/stages", { listId });
  const field = await ok("anna", "customFields/create", {
    subjectType: "person",
    scope: "list",
    listId,
    key: "ticket",
    label: "Ticket",
    dataType: "number",
  });
  return { listId, ids, stages: stages as { id: string; name: string }[], fieldId: field.id as string };
}

beforeAll(async () => {
  ({ server, tokens, teamId } = await startSeededServer());
});
afterAll(() => server?.stop());

describe("stages", () => {
  it("adds trimmed stages in order and refuses a name twice in any letter case", async () => {
    const { listId, stages } = await pipeline("Stufen");
    expect(stages.map((s) => s.name)).toEqual(["Erstgespräch", "Angebot"]);
    expect((await call("anna", "lists/createStage", { listId, name: "angebot" })).status).toBe(409);
  });

  it("moves a member between stages, keeps its entry day when it stays, and clears the stage with null", async () => {
    const { listId, ids, stages } = await pipeline("Verschieben");
    const [first, second] = stages;
    const entered = () =>
      one<{ stage_id: string; entered_at: number } | undefined>(
        "SELECT stage_id, entered_at FROM list_stage_assignment WHERE list_id = ? AND subject_id = ?",
        listId,
        ids[0],
      );
    await ok("anna", "lists/moveToStage", { listId, subjectId: ids[0], stageId: first!.id });
    server.db
      .prepare("UPDATE list_stage_assignment SET entered_at = 1 WHERE list_id = ? AND subject_id = ?")
      .run(listId, ids[0]);
    await ok("anna", "lists/moveToStage", { listId, subjectId: ids[0], stageId: first!.id });
    expect(entered()).toEqual({ stage_id: first!.id, entered_at: 1 });
    await ok("anna", "lists/moveToStage", { listId, subjectId: ids[0], stageId: second!.id });
    expect(entered()!.entered_at).toBeGreaterThan(1);
    await ok("anna", "lists/moveToStage", { listId, subjectId: ids[0], stageId: null });
    expect(entered()).toBeUndefined();
  });

  it.each([
    ["a stage of another list", "otherStage", 400],
    ["someone who is not a member", "stranger", 404],
  ])("refuses moving to %s", async (_reason, kind, status) => {
    const { listId, ids, stages } = await pipeline(`Falsch ${kind}`);
    const other = await pipeline(`Andere ${kind}`);
    const input =
      kind === "otherStage"
        ? { listId, subjectId: ids[0], stageId: other.stages[0]!.id }
        : { listId, subjectId: randomUUID(), stageId: stages[0]!.id };
    expect((await call("anna", "lists/moveToStage", input)).status).toBe(status);
  });

  it("a colleague reading a shared list changes no stage", async () => {
    const { listId, ids, stages } = await pipeline("Geteilt");
    await ok("anna", "lists/share", { id: listId, targetAccountId: teamId });
    expect((await ok("jonas", "lists/stages", { listId })).stages).toHaveLength(2);
    for (const [procedure, input] of [
      ["lists/createStage", { listId, name: "Neu" }],
      ["lists/moveToStage", { listId, subjectId: ids[0], stageId: stages[0]!.id }],
    ] as const) {
      expect((await call("jonas", procedure, input)).status).toBe(403);
    }
  });
});

describe("board figures", () => {
  it("sums a number attribute and averages the days per stage over the members the filter leaves", async () => {
    const { listId, ids, stages, fieldId } = await pipeline("Zahlen");
    const [first, second] = stages;
    for (const [i, stage, value] of [
      [0, first, 1000],
      [1, first, 2500.5],
      [2, second, null],
    ] as const) {
      await ok("anna", "lists/moveToStage", { listId, subjectId: ids[i], stageId: stage!.id });
      await ok("anna", "customFields/setValue", { fieldId, subjectId: ids[i], listId, value });
    }
    const now = Date.now();
    server.db
      .prepare("UPDATE list_stage_assignment SET entered_at = ? WHERE list_id = ? AND subject_id = ?")
      .run(now - 4 * DAY, listId, ids[0]);
    server.db
      .prepare("UPDATE list_stage_assignment SET entered_at = ? WHERE list_id = ? AND subject_id = ?")
      .run(now - 2 * DAY, listId, ids[1]);
    const sumField = `custom.${fieldId}`;
    const all = await ok("anna", "lists/boardStats", { listId, sumField });
    expect(all.newThisWeek).toBe(3);
    expect(all.stats[0]).toEqual({ stageId: first!.id, sum: 3500.5, avgDays: 3 });
    expect(all.stats[1].sum).toBe(0);
    expect((await ok("anna", "lists/boardStats", { listId })).stats[0].sum).toBeNull();

    const name = one<{ n: string }>("SELECT display_name AS n FROM person WHERE id = ?", ids[0]).n;
    const filter = { op: "and", children: [{ field: "name", op: "eq", value: name }] };
    const narrowed = await ok("anna", "lists/boardStats", { listId, sumField, filter });
    expect(narrowed.stats[0]).toEqual({ stageId: first!.id, sum: 1000, avgDays: 4 });
  });

  it("refuses to sum anything but a number attribute", async () => {
    const { listId } = await pipeline("Keine Zahl");
    for (const sumField of ["name", `custom.${randomUUID()}`]) {
      expect((await call("anna", "lists/boardStats", { listId, sumField })).status).toBe(400);
    }
  });
});

describe("attributes", () => {
  it("a list's own attribute shows in that list only; a second one with the same key is refused", async () => {
    const a = await pipeline("Attribute A");
    const b = await pipeline("Attribute B");
    const keysOf = async (listId: string) =>
      (await ok("anna", "customFields/list", { subjectType: "person", listId })).map((f: { id: string }) => f.id);
    expect(await keysOf(a.listId)).toContain(a.fieldId);
    expect(await keysOf(b.listId)).not.toContain(a.fieldId);
    const again = { subjectType: "person", scope: "list", listId: a.listId, key: "ticket", label: "Ticket" };
    expect((await call("anna", "customFields/create", { ...again, dataType: "text" })).status).toBe(409);
  });

  it("an attribute made on a team list's page lives in the team, where colleagues see it", async () => {
    const { id: listId } = await ok("anna", "lists/create", { name: "Team-Attribut", subjectType: "person" });
    server.db.prepare("UPDATE list SET home_account_id = ? WHERE id = ?").run(teamId, listId);
    const created = await ok("anna", "customFields/create", {
      subjectType: "person",
      scope: "record",
      listId,
      key: "quelle",
      label: "Quelle",
      dataType: "select",
      options: ["Messe", "Messe", "Empfehlung"],
    });
    const seen = (await ok("jonas", "customFields/list", { subjectType: "person" })) as { id: string }[];
    expect(seen.some((f) => f.id === created.id)).toBe(false);
    const inList = (await ok("jonas", "customFields/list", { subjectType: "person", listId })) as {
      id: string;
      options: { label: string }[];
    }[];
    expect(inList.find((f) => f.id === created.id)!.options.map((o) => o.label)).toEqual(["Messe", "Empfehlung"]);
  });

  it("counts what archiving touches, keeps the values, and hides the attribute from new use", async () => {
    const { listId, ids, fieldId } = await pipeline("Archiv");
    const column = `custom.${fieldId}`;
    await ok("anna", "customFields/setValue", { fieldId, subjectId: ids[0], listId, value: 5 });
    const layoutConfig = { table: { columns: ["name", column] }, board: { title: "name" } };
    await ok("anna", "views/create", { listId, name: "Mit Spalte", defaultLayout: "table", layoutConfig });
    const impact = await ok("anna", "customFields/archiveImpact", { id: fieldId });
    expect([impact.lists, impact.views.map((v: { name: string }) => v.name), impact.valueCount]).toEqual([
      [],
      ["Mit Spalte"],
      1,
    ]);
    expect((await call("jonas", "customFields/archive", { id: fieldId })).status).toBe(404);
    await ok("anna", "customFields/archive", { id: fieldId });
    const listed = (await ok("anna", "customFields/list", { subjectType: "person", listId })) as { id: string }[];
    expect(listed.some((f) => f.id === fieldId)).toBe(false);
    expect(one<{ n: number }>("SELECT count(*) AS n FROM custom_field_value WHERE field_id = ?", fieldId).n).toBe(1);
    expect((await call("anna", "customFields/setValue", { fieldId, subjectId: ids[0], listId, value: 6 })).status).toBe(
      400,
    );
  });

  it("a Smart List's rule on the attribute counts among the affected lists", async () => {
    const recordField = await ok("anna", "customFields/create", {
      subjectType: "person",
      scope: "record",
      key: "umsatz",
      label: "Umsatz",
      dataType: "number",
    });
    const recordRule = { op: "and", children: [{ field: `custom.${recordField.id}`, op: "is_set" }] };
    await ok("anna", "lists/create", { name: "Smart mit Umsatz", subjectType: "person", rule: recordRule });
    const impact = await ok("anna", "customFields/archiveImpact", { id: recordField.id });
    expect(impact.lists.map((l: { name: string }) => l.name)).toEqual(["Smart mit Umsatz"]);
  });
});

describe("CSV export", () => {
  it.each([
    ["a formula", '=HYPERLINK("http://x")', '"\'=HYPERLINK(""http://x"")"'],
    ["a plus sign", "+49 40 123", "'+49 40 123"],
    ["a minus sign", "-1+2", "'-1+2"],
    ["an at sign", "@SUM(A1)", "'@SUM(A1)"],
    ["a leading tab", "\tx", "'\tx"],
    ["a leading carriage return", "\rx", '"\'\rx"'],
    ["a semicolon", "a;b", '"a;b"'],
    ["a line break", "a\nb", '"a\nb"'],
    ["a plain text", "Anna Berg", "Anna Berg"],
    ["a negative number stays a number", -1.5, "-1,5"],
    ["nothing", null, ""],
  ])("writes %s safely", (_reason, value, cell) => {
    expect(csvCell(value)).toBe(cell);
  });

  it.each([
    ["path parts", "../../etc/passwd", "etc-passwd"],
    ["a hidden-file dot", ".profile", "profile"],
    ["umlauts kept", "Größte Kunden", "Größte-Kunden"],
    ["only symbols", "/\\:*?", "liste"],
  ])("names the file without %s", (_reason, name, base) => {
    expect(csvFilename(name, new Date("2026-03-04T10:00:00Z"))).toBe(`${base}-2026-03-04.csv`);
  });

  it("exports every member with stage and attribute values, neutralising a formula in a name", async () => {
    const { listId, ids, stages, fieldId } = await pipeline("Export =Liste");
    server.db.prepare("UPDATE person SET display_name = ? WHERE id = ?").run("=1+1 Mallory", ids[0]);
    await ok("anna", "lists/moveToStage", { listId, subjectId: ids[0], stageId: stages[1]!.id });
    await ok("anna", "customFields/setValue", { fieldId, subjectId: ids[0], listId, value: 1234.5 });
    const out = await ok("anna", "lists/exportCsv", { id: listId });
    expect(out.rows).toBe(3);
    expect(out.filename).toMatch(/^Export-Liste-\d{4}-\d{2}-\d{2}\.csv$/);
    const lines = (out.csv as string).split("\r\n");
    const header = lines[0]!.split(";");
    expect(header.slice(0, 7)).toEqual(["\uFEFFName", "E-Mail", "Firma", "Rolle", "Standort", "Stufe", "Tags"]);
    const row = lines.find((l) => l.includes("Mallory"))!.split(";");
    expect([row[0], row[5], row[header.indexOf("Ticket")]]).toEqual(["'=1+1 Mallory", "Angebot", "1234,5"]);
  });

  it.each([
    ["a German user's people, as the file always was", "person", "de", "Name;E-Mail;Firma;Rolle;Standort;Stufe;Tags"],
    ["an English user's people", "person", "en", "Name;Email;Company;Role;Location;Stage;Tags"],
    ["a German user's companies", "company", "de", "Name;Website;Stadt;Personen;Stufe"],
    ["an English user's companies", "company", "en", "Name;Website;City;People;Stage"],
    ["a client that names no language gets German", "person", undefined, "Name;E-Mail;Firma;Rolle;Standort;Stufe;Tags"],
  ])("heads the columns for %s", async (_reason, subjectType, locale, header) => {
    const { id } = await ok("anna", "lists/create", { name: `Kopf ${subjectType} ${locale}`, subjectType });
    const { csv } = await ok("anna", "lists/exportCsv", { id, locale });
    // The account's own attributes follow under the labels their users gave them.
    const fixed = header.split(";");
    expect(
      (csv as string)
        .replace(/^\uFEFF/, "")
        .split("\r\n")[0]!
        .split(";")
        .slice(0, fixed.length),
    ).toEqual(fixed);
  });

  it("refuses a language the client does not speak", async () => {
    const { id } = await ok("anna", "lists/create", { name: "Kopf fr", subjectType: "person" });
    expect((await call("anna", "lists/exportCsv", { id, locale: "fr" })).status).toBe(400);
  });
});

describe("CSV import", () => {
  it("matches known addresses, creates the rest, sets values and counts what it did", async () => {
    const { listId, ids, fieldId } = await pipeline("Import");
    // Someone not yet on the list, so that the match adds a member.
    const known = one<{ email: string; person_id: string }>(
      `SELECT e.email, e.person_id FROM person_email e JOIN person p ON p.id = e.person_id
       WHERE p.home_account_id = (SELECT home_account_id FROM list WHERE id = ?) AND p.deleted_at IS NULL
         AND p.id NOT IN (${ids.map(() => "?").join(", ")})
       ORDER BY p.created_at LIMIT 1`,
      listId,
      ...ids,
    );
    const result = await ok("anna", "lists/importRows", {
      listId,
      rows: [
        { name: "Bekannt", email: known.email.toUpperCase(), values: { [fieldId]: "1,5" } },
        { name: "Neu Eins", email: "neu.eins@example.org" },
        { name: "Neu Eins nochmal", email: "neu.eins@example.org" },
        { name: "Ohne Adresse", values: { [fieldId]: " " } },
      ],
    });
    expect(result).toEqual({ imported: 4, created: 2, matched: 2 });
    const value = one<{ value: number }>(
      "SELECT value FROM custom_field_value WHERE field_id = ? AND subject_id = ?",
      fieldId,
      known.person_id,
    );
    expect(value.value).toBe(1.5);
    const list = await ok("anna", "lists/get", { id: listId, limit: 100 });
    expect(list.size).toBe(3 + 3);
  });

  it.each([
    ["a number attribute given text", (f: string) => [{ name: "A", values: { [f]: "viel" } }], 400, /keine Zahl/],
    ["a bad address", () => [{ name: "A", email: "kein-at" }], 400, /keine E-Mail-Adresse/],
    ["an unknown attribute", () => [{ name: "A", values: { [randomUUID()]: "x" } }], 400, /gibt es nicht/],
    ["more than 2,000 rows", () => Array.from({ length: 2001 }, (_, i) => ({ name: `P${i}` })), 400, /.*/],
    ["a row without a name", () => [{ name: "  " }], 400, /.*/],
    // What a file read in the wrong encoding leaves: the lost letters are not stored.
    ["a name with a replacement character", () => [{ name: "J\uFFFDrg" }], 400, /ging dort ein Zeichen verloren/],
    [
      "an attribute value with one",
      (f: string) => [{ name: "Jörg", values: { [f]: "Gr\uFFFD\uFFFDe" } }],
      400,
      /ging dort ein Zeichen verloren/,
    ],
  ])("refuses %s and imports nothing", async (_reason, rows, status, message) => {
    const { listId, fieldId } = await pipeline(`Import kaputt ${_reason}`);
    const people = one<{ n: number }>("SELECT count(*) AS n FROM person").n;
    const res = await call("anna", "lists/importRows", { listId, rows: rows(fieldId) });
    expect(res.status).toBe(status);
    expect(JSON.stringify(res.body)).toMatch(message);
    expect(one<{ n: number }>("SELECT count(*) AS n FROM person").n).toBe(people);
    expect(one<{ n: number }>("SELECT count(*) AS n FROM list_member WHERE list_id = ?", listId).n).toBe(3);
  });

  it("takes select options by label in any letter case and German dates", async () => {
    const { listId } = await pipeline("Import Typen");
    const select = await ok("anna", "customFields/create", {
      subjectType: "person",
      scope: "list",
      listId,
      key: "groesse",
      label: "Größe",
      dataType: "select",
      options: ["Klein", "Groß"],
    });
    const date = await ok("anna", "customFields/create", {
      subjectType: "person",
      scope: "list",
      listId,
      key: "termin",
      label: "Termin",
      dataType: "date",
    });
    await ok("anna", "lists/importRows", {
      listId,
      rows: [{ name: "Typen", values: { [select.id]: "GROSS".replace("SS", "ß"), [date.id]: "4.3.2026" } }],
    });
    const values = server.db
      .prepare("SELECT field_id, value FROM custom_field_value WHERE list_id = ? ORDER BY field_id")
      .all(listId) as { field_id: string; value: string }[];
    const fields = (await ok("anna", "customFields/list", { subjectType: "person", listId })) as {
      id: string;
      options: { id: string; label: string }[];
    }[];
    const big = fields.find((f) => f.id === select.id)!.options.find((o) => o.label === "Groß")!.id;
    expect(Object.fromEntries(values.map((v) => [v.field_id, v.value]))).toEqual({
      [select.id]: big,
      [date.id]: "2026-03-04",
    });
  });

  it("refuses a Smart List and a list the user may only read", async () => {
    const { id: smart } = await ok("anna", "lists/create", {
      name: "Smart Import",
      subjectType: "person",
      rule: { op: "and", children: [{ field: "location", op: "eq", value: "Hamburg" }] },
    });
    expect((await call("anna", "lists/importRows", { listId: smart, rows: [{ name: "X" }] })).status).toBe(400);
    const { listId } = await pipeline("Nur lesen");
    await ok("anna", "lists/share", { id: listId, targetAccountId: teamId });
    expect((await call("jonas", "lists/importRows", { listId, rows: [{ name: "X" }] })).status).toBe(403);
  });
});
