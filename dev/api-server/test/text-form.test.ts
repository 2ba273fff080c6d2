import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { FilterGroup } from "@pylo/contract";
import { migrate, openDatabase, type Db } from "../src/db/db";
import { TEXT_FORM_MIGRATION } from "../src/db/text-form";
import { previewRule, type RuleContext } from "../src/lists/rules";
import { rpc, signUp, startTestServer, type TestServer } from "./support";

// Decomposed text (NFD, "o" and a combining diaeresis) looks like the composed form (NFC) but
// never equals it: stored and compared texts must be in one form.

const nfd = (text: string) => text.normalize("NFD");
const KOEHLER = "Jörg Köhler";

describe("text a caller sends decomposed", () => {
  let server: TestServer;
  let token: string;

  beforeAll(async () => {
    // A reader thread, so that searches answered off the main thread compose their input too.
    server = await startTestServer({ readers: 1 });
    ({ token } = await signUp(server));
    const created = await rpc(server, "people/create", { json: { displayName: nfd(KOEHLER) } }, { token });
    expect(created.status).toBe(200);
  });
  afterAll(() => server.stop());

  it("is stored composed", () => {
    const names = server.db.prepare("SELECT display_name AS name FROM person").all() as { name: string }[];
    expect(names.map((n) => n.name)).toContain(KOEHLER);
  });

  it.each([
    ["a composed search", "Köhler"],
    ["a decomposed search", nfd("Köhler")],
  ])("is found by %s", async (_reason, search) => {
    const found = await rpc(server, "people/list", { json: { search } }, { token });
    expect(found.body.json.map((p: { displayName: string }) => p.displayName)).toEqual([KOEHLER]);
  });

  it.each([
    ["contains, composed", "contains", "köhler"],
    ["contains, decomposed", "contains", nfd("köhler")],
    ["equals, decomposed", "eq", nfd(KOEHLER.toLowerCase())],
  ])("matches a rule's name condition: %s", async (_reason, op, value) => {
    const rule = { op: "and", children: [{ field: "name", op, value }] };
    const preview = await rpc(server, "lists/previewRule", { json: { subjectType: "person", rule } }, { token });
    expect(preview.body.json).toEqual({ count: 1, sample: [{ name: KOEHLER }] });
  });
});

describe("decomposed rows written before", () => {
  let db: Db;
  let ctx: RuleContext;
  let home: string;

  const insertPerson = (name: string) => {
    const id = randomUUID();
    db.prepare(
      `INSERT INTO person (id, home_account_id, display_name, location, created_at, updated_at)
       VALUES (?, ?, ?, ?, 0, 0)`,
    ).run(id, home, name, nfd("Lüneburg"));
    return id;
  };
  const tag = (name: string) => {
    db.prepare("INSERT INTO tag (id, account_id, name, color) VALUES (?, ?, ?, '#000')").run(randomUUID(), home, name);
  };
  const count = (rule: FilterGroup) => previewRule(db, "person", rule, ctx).count;

  beforeAll(() => {
    db = openDatabase(":memory:");
    migrate(db);
    home = randomUUID();
    db.prepare("INSERT INTO account (id, name, kind, created_by, created_at) VALUES (?, 'A', 'personal', 'u', 0)").run(
      home,
    );
    ctx = { accountId: home, userIds: ["u"] };
    insertPerson(nfd(KOEHLER));
  });
  afterAll(() => db.close());

  it.each<[string, FilterGroup]>([
    ["a composed name", { op: "and", children: [{ field: "name", op: "contains", value: "Köhler" }] }],
    ["a composed place among others", { op: "and", children: [{ field: "location", op: "in", value: ["lüneburg"] }] }],
  ])("match %s before the migration composed them", (_reason, rule) => {
    expect(count(rule)).toBe(1);
  });

  it("are composed by the migration, a tag whose composed name is taken kept as it was", () => {
    tag("Größe");
    tag(nfd("Größe"));
    tag(nfd("Küste"));
    db.exec(TEXT_FORM_MIGRATION);
    const person = db.prepare("SELECT display_name AS name, location FROM person").get();
    expect(person).toEqual({ name: KOEHLER, location: "Lüneburg" });
    const tags = (db.prepare("SELECT name FROM tag").all() as { name: string }[]).map((t) => t.name);
    expect(tags.sort()).toEqual(["Größe", nfd("Größe"), "Küste"].sort());
  });
});
