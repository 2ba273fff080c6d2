import { randomUUID } from "node:crypto";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { materializeIfStale } from "../src/lists/list-members";
import { registerRuleFunctions } from "../src/lists/rules";
import { demoCalls, openDatabase, type SeededServer, startSeededServer, type TestServer } from "./support";

// The lists procedures against the real server and the demo data.

let server: TestServer;
let tokens: SeededServer["tokens"];
let teamId: string;

const { call, ok } = demoCalls(() => ({ server, tokens }));

const hamburg = { op: "and", children: [{ field: "location", op: "eq", value: "Hamburg" }] };
const count = (sql: string, ...args: unknown[]) => (server.db.prepare(sql).get(...args) as { n: number }).n;

beforeAll(async () => {
  ({ server, tokens, teamId } = await startSeededServer());
});
afterAll(() => server?.stop());

describe("creating lists", () => {
  it("short form: an empty static list", async () => {
    const created = await ok("anna", "lists/create", { name: "Neue Liste", subjectType: "company" });
    expect(created.kind).toBe("static");
    const list = await ok("anna", "lists/get", { id: created.id });
    expect([list.size, list.subjectType, list.isMine]).toEqual([0, "company", true]);
  });

  it("a rule makes a Smart List whose members are the preview's matches", async () => {
    const preview = await ok("anna", "lists/previewRule", { subjectType: "person", rule: hamburg });
    expect(preview.count).toBeGreaterThan(0);
    const created = await ok("anna", "lists/create", { name: "Hamburg", subjectType: "person", rule: hamburg });
    expect(created.kind).toBe("dynamic");
    const list = await ok("anna", "lists/get", { id: created.id, limit: 100 });
    expect(list.size).toBe(preview.count);
    expect(list.members.every((m: { location: string }) => m.location === "Hamburg")).toBe(true);
  });

  it("snapshot copies the matches once into a static list", async () => {
    const created = await ok("anna", "lists/create", {
      name: "Hamburg fest",
      subjectType: "person",
      rule: hamburg,
      snapshot: true,
    });
    expect(created.kind).toBe("static");
    const preview = await ok("anna", "lists/previewRule", { subjectType: "person", rule: hamburg });
    expect((await ok("anna", "lists/get", { id: created.id })).size).toBe(preview.count);
  });

  it.each([
    ["snapshot without a rule", { name: "X", subjectType: "person", snapshot: true }],
    [
      "a rule over an unknown field",
      { name: "X", subjectType: "person", rule: { op: "and", children: [{ field: "gehalt", op: "gte", value: 1 }] } },
    ],
    ["a blank name", { name: "   ", subjectType: "person" }],
  ])("refuses %s and stores nothing", async (_reason, input) => {
    const before = count("SELECT count(*) AS n FROM list");
    expect((await call("anna", "lists/create", input)).status).toBe(400);
    expect(count("SELECT count(*) AS n FROM list")).toBe(before);
  });
});

describe("reading a list", () => {
  let listId: string;
  beforeAll(async () => {
    const lists = await ok("anna", "lists/list", { filter: "mine" });
    listId = lists.find((l: { name: string }) => l.name === "Konferenz Berlin").id;
  });

  it("filters with the rule engine and counts the matches apart from the size", async () => {
    const all = await ok("anna", "lists/get", { id: listId, limit: 100 });
    const tagged = all.members.filter((m: { tags: string[] }) => m.tags.length > 0).length;
    const filtered = await ok("anna", "lists/get", {
      id: listId,
      filter: { op: "and", children: [{ field: "tag", op: "is_set" }] },
    });
    expect([filtered.size, filtered.filteredCount]).toEqual([all.size, tagged]);
  });

  it("sorts by a field in either direction", async () => {
    const names = async (direction: string) =>
      (await ok("anna", "lists/get", { id: listId, limit: 100, sort: { field: "name", direction } })).members.map(
        (m: { name: string }) => m.name,
      );
    const asc = await names("asc");
    expect(asc).toEqual([...asc].sort((a, b) => a.localeCompare(b, "de", { sensitivity: "base" })));
    expect(await names("desc")).toEqual([...asc].reverse());
    expect((await call("anna", "lists/get", { id: listId, sort: { field: "tag" } })).status).toBe(400);
  });

  it("a list of someone else's account is missing, not forbidden", async () => {
    const lists = await ok("anna", "lists/list", { filter: "mine" });
    const privateList = lists.find((l: { name: string }) => l.name === "Warme Intros").id;
    expect((await call("jonas", "lists/get", { id: privateList })).status).toBe(404);
  });
});

describe("pins", () => {
  it("allows six per user and refuses the seventh with its reason", async () => {
    const mine = await ok("jonas", "lists/list", { filter: "all" });
    const pinned = mine.filter((l: { isPinned: boolean }) => l.isPinned).length;
    for (let i = pinned; i < 6; i++) {
      const { id } = await ok("jonas", "lists/create", { name: `Pin ${i}`, subjectType: "person" });
      await ok("jonas", "lists/pin", { listId: id });
    }
    const extra = await ok("jonas", "lists/create", { name: "Zu viel", subjectType: "person" });
    const refused = await call("jonas", "lists/pin", { listId: extra.id });
    expect(refused.status).toBe(409);
    expect(refused.body.json.message).toMatch(/höchstens 6/);
    expect((await ok("jonas", "lists/get", { id: extra.id })).isPinned).toBe(false);
    // Pinning a pinned list again is no new pin.
    const first = (await ok("jonas", "lists/list", { filter: "all" })).find((l: { isPinned: boolean }) => l.isPinned);
    await ok("jonas", "lists/pin", { listId: first.id });
  });
});

describe("sharing", () => {
  let listId: string;
  beforeAll(async () => {
    listId = (await ok("anna", "lists/create", { name: "Geteilt", subjectType: "person", rule: hamburg })).id;
  });

  it("only the owner shares, and only into a team of their own", async () => {
    expect((await call("jonas", "lists/share", { id: listId, targetAccountId: teamId })).status).toBe(404);
    expect((await call("anna", "lists/share", { id: listId, targetAccountId: randomUUID() })).status).toBe(403);
    await ok("anna", "lists/share", { id: listId, targetAccountId: teamId });
    expect(await ok("anna", "lists/shares", { id: listId })).toEqual([{ targetAccountId: teamId }]);
    const summary = (await ok("anna", "lists/list", {})).find((l: { id: string }) => l.id === listId);
    expect(summary.sharedTeams).toEqual([{ accountId: teamId, name: expect.any(String) }]);
    expect(summary.sharedWith.length).toBeGreaterThan(0);
  });

  it("a colleague reads the shared list but changes nothing", async () => {
    const shared = await ok("jonas", "lists/sharedIn", {});
    expect(shared.map((l: { id: string }) => l.id)).toContain(listId);
    const list = await ok("jonas", "lists/get", { id: listId });
    expect(list.isMine).toBe(false);
    expect(list.shared).toEqual({ fromAccountName: expect.any(String), sharedByName: expect.any(String) });
    for (const [procedure, input] of [
      ["lists/update", { id: listId, name: "Meins", description: null }],
      ["lists/remove", { ids: [listId] }],
      ["lists/freeze", { id: listId }],
      ["lists/shares", { id: listId }],
    ] as const) {
      expect((await call("jonas", procedure, input)).status, procedure).toBe(403);
    }
  });

  it("a colleague takes the share out of their own team", async () => {
    await ok("jonas", "lists/unshare", { id: listId, targetAccountId: teamId });
    expect((await call("jonas", "lists/get", { id: listId })).status).toBe(404);
  });
});

describe("Smart Lists follow their rule at once after a write", () => {
  const tagged = { op: "and", children: [{ field: "tag", op: "in", value: ["Frisch markiert"] }] };
  const sizes = async (id: string) => {
    const page = await ok("anna", "lists/get", { id });
    const overview = (await ok("anna", "lists/list", {})).find((l: { id: string }) => l.id === id);
    const preview = await ok("anna", "lists/previewRule", { subjectType: "person", rule: tagged });
    return { page: page.size, overview: overview.size, preview: preview.count };
  };

  it("a person tagged and untagged a moment ago is on the list page and in the overview, as in the preview", async () => {
    const { id } = await ok("anna", "lists/create", { name: "Frisch", subjectType: "person", rule: tagged });
    expect(await sizes(id)).toEqual({ page: 0, overview: 0, preview: 0 });
    const [person] = await ok("anna", "people/list", { limit: 1 });
    await ok("anna", "tags/assign", { personId: person.id, name: "Frisch markiert" });
    expect(await sizes(id)).toEqual({ page: 1, overview: 1, preview: 1 });
    const tag = (await ok("anna", "tags/list", {})).find((t: { name: string }) => t.name === "Frisch markiert");
    await ok("anna", "tags/unassign", { personId: person.id, tagId: tag.id });
    expect(await sizes(id)).toEqual({ page: 0, overview: 0, preview: 0 });
  });
});

describe("a Smart List worked out while another connection writes", () => {
  it("has the write in its members, or is left stale for the next read to work it out again", async () => {
    const rule = { op: "and", children: [{ field: "location", op: "eq", value: "Lübeck an der Trave" }] };
    const { id } = await ok("anna", "lists/create", { name: "Lübeck", subjectType: "person", rule });
    const file = path.join(server.dir, "pylo.sqlite");
    // The writer thread's connection, and one of the main thread, which waits for no lock here.
    const writer = openDatabase(file);
    const other = openDatabase(file);
    other.pragma("busy_timeout = 0");
    try {
      const home = (other.prepare("SELECT home_account_id AS h FROM list WHERE id = ?").get(id) as { h: string }).h;
      const arrive = (name: string) => {
        const now = Date.now();
        other
          .prepare(
            "INSERT INTO person (id, home_account_id, display_name, location, created_at, updated_at) VALUES (?, ?, ?, 'Lübeck an der Trave', ?, ?)",
          )
          .run(randomUUID(), home, name, now, now);
      };
      arrive("Lena Lübeck");
      // The rule folds text beyond ASCII in JavaScript: from there the other connection writes while
      // the rule is being worked out, if the file lets it.
      registerRuleFunctions(writer);
      let folded = 0;
      let newcomer: "while the rule was worked out" | "after" | undefined;
      writer.function("pylo_lower", { deterministic: true }, (v: unknown) => {
        folded++;
        if (!newcomer) {
          try {
            arrive("Nils Neu");
            newcomer = "while the rule was worked out";
          } catch (error) {
            expect((error as { code: string }).code).toBe("SQLITE_BUSY");
          }
        }
        return String(v).toLocaleLowerCase("de");
      });
      materializeIfStale(writer, id);
      expect(folded, "the rule reached the folding of its text").toBeGreaterThan(0);
      if (!newcomer) {
        arrive("Nils Neu");
        newcomer = "after";
      }
      materializeIfStale(writer, id);
      const members = writer
        .prepare(
          "SELECT p.display_name AS name FROM list_member m JOIN person p ON p.id = m.subject_id WHERE m.list_id = ?",
        )
        .all(id) as { name: string }[];
      expect(members.map((m) => m.name).sort(), `newcomer written ${newcomer}`).toEqual(["Lena Lübeck", "Nils Neu"]);
    } finally {
      writer.close();
      other.close();
    }
  });
});

describe("Smart Lists: materialise, freeze, duplicate", () => {
  it("recalculates after new matches, freezes once, and duplicates without members", async () => {
    const { id } = await ok("anna", "lists/create", {
      name: "Kiel",
      subjectType: "person",
      rule: {
        op: "and",
        children: [{ field: "location", op: "eq", value: "Kiel am Meer" }],
      },
    });
    expect((await ok("anna", "lists/get", { id })).size).toBe(0);
    const annaHome = (server.db.prepare("SELECT home_account_id AS h FROM list WHERE id = ?").get(id) as { h: string })
      .h;
    const now = Date.now();
    server.db
      .prepare(
        "INSERT INTO person (id, home_account_id, display_name, location, created_at, updated_at) VALUES (?, ?, 'Kai Küste', 'Kiel am Meer', ?, ?)",
      )
      .run(randomUUID(), annaHome, now, now);
    expect(await ok("anna", "lists/materialize", { listId: id })).toEqual({ entered: 1, exited: 0 });
    expect(await ok("anna", "lists/materialize", { listId: id })).toEqual({ entered: 0, exited: 0 });

    await ok("anna", "views/create", {
      listId: id,
      name: "Alle",
      defaultLayout: "table",
      layoutConfig: { table: { columns: ["name"] }, board: { title: "name" } },
    });
    expect(await ok("anna", "lists/freeze", { id })).toEqual({ frozen: 1 });
    expect((await ok("anna", "lists/get", { id })).kind).toBe("static");
    expect((await call("anna", "lists/freeze", { id })).status).toBe(400);

    const copy = await ok("anna", "lists/duplicate", { id });
    expect(copy.name).toBe("Kiel (Kopie)");
    expect((await ok("anna", "lists/get", { id: copy.id })).size).toBe(0);
    expect((await ok("anna", "views/list", { listId: copy.id })).map((v: { name: string }) => v.name)).toEqual([
      "Alle",
    ]);
  });

  it("a Smart List's members change only through its rule", async () => {
    const { id } = await ok("anna", "lists/create", { name: "Regel", subjectType: "person", rule: hamburg });
    const member = (await ok("anna", "lists/get", { id })).members[0].id;
    expect((await call("anna", "lists/removeMembers", { listId: id, subjectIds: [member] })).status).toBe(400);
  });
});

describe("views", () => {
  let listId: string;
  let viewId: string;
  const layoutConfig = { table: { columns: ["name", "company"] }, board: { title: "name" } };
  beforeAll(async () => {
    listId = (await ok("anna", "lists/create", { name: "Mit Ansichten", subjectType: "person", rule: hamburg })).id;
    await ok("anna", "lists/share", { id: listId, targetAccountId: teamId });
    viewId = (await ok("anna", "views/create", { listId, name: "Tabelle", defaultLayout: "table", layoutConfig })).id;
  });

  it("saves filter and sort into the owner's view and clears them with null", async () => {
    const filter = { op: "and", children: [{ field: "tag", op: "is_set" }] };
    await ok("anna", "views/update", { id: viewId, extraFilter: filter });
    await ok("anna", "views/update", { id: viewId, sort: { field: "name", direction: "desc" } });
    let [view] = await ok("anna", "views/list", { listId });
    expect([view.extraFilter, view.sort, view.readOnly]).toEqual([filter, { field: "name", direction: "desc" }, false]);
    await ok("anna", "views/update", { id: viewId, extraFilter: null });
    [view] = await ok("anna", "views/list", { listId });
    expect(view.extraFilter).toBeNull();
  });

  it("a colleague sees a team view read-only and cannot write to it", async () => {
    expect(await ok("jonas", "views/list", { listId })).toEqual([]);
    await ok("anna", "views/update", { id: viewId, teamVisible: true });
    const [view] = await ok("jonas", "views/list", { listId });
    expect([view.isMine, view.readOnly]).toEqual([false, true]);
    for (const input of [
      { id: viewId, layoutConfig },
      { id: viewId, sort: null },
      { id: viewId, name: "Meins" },
    ]) {
      expect((await call("jonas", "views/update", input)).status).toBe(403);
    }
    expect((await call("jonas", "views/remove", { id: viewId })).status).toBe(403);
  });
});

describe("setting attribute values on many members", () => {
  it("refuses a value that does not fit the type and writes nothing", async () => {
    const anna = server.db
      .prepare(
        `SELECT l.owner_user_id AS userId, l.home_account_id AS home FROM list l
         WHERE l.name = 'Konferenz Berlin'`,
      )
      .get() as { userId: string; home: string };
    const person = server.db
      .prepare("SELECT id FROM person WHERE home_account_id = ? AND deleted_at IS NULL LIMIT 1")
      .get(anna.home) as { id: string };
    const fieldId = randomUUID();
    server.db
      .prepare(
        `INSERT INTO custom_field (id, account_id, subject_type, scope, key, label, data_type, created_by, created_at)
         VALUES (?, ?, 'person', 'record', 'ticket', 'Ticket', 'number', ?, ?)`,
      )
      .run(fieldId, anna.home, anna.userId, Date.now());
    const token = "anna";
    for (const value of ["viel", "1,5", ["1"]]) {
      expect((await call(token, "customFields/setValueMany", { fieldId, subjectIds: [person.id], value })).status).toBe(
        400,
      );
    }
    expect(count("SELECT count(*) AS n FROM custom_field_value WHERE field_id = ?", fieldId)).toBe(0);
    expect(
      await ok(token, "customFields/setValueMany", { fieldId, subjectIds: [person.id, randomUUID()], value: 1.5 }),
    ).toEqual({
      updated: 1,
    });
  });
});
