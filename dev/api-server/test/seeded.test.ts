import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { DEMO_USERS, seed } from "../src/seed/seed";
import { DEMO_PASSWORD, rpc, startSeededServer, type SeededServer, type TestServer } from "./support";

let server: TestServer;
let tokens: SeededServer["tokens"];
let teamId: string;

const count = (sql: string, a?: string) =>
  (server.db.prepare(sql).get(a === undefined ? {} : { a }) as { n: number }).n;

beforeAll(async () => {
  ({ server, tokens, teamId } = await startSeededServer());
});
afterAll(() => server.stop());

describe("demo data", () => {
  it("is a believable small team CRM", () => {
    expect(count("SELECT count(*) AS n FROM person")).toBeGreaterThan(250);
    expect(count("SELECT count(*) AS n FROM company")).toBeGreaterThan(100);
    expect(count("SELECT count(*) AS n FROM legal_organisation")).toBeGreaterThan(20);
    expect(count("SELECT count(*) AS n FROM relationship")).toBeGreaterThan(250);
    expect(count("SELECT count(*) AS n FROM list")).toBeGreaterThan(4);
    expect(count("SELECT count(*) AS n FROM account_member WHERE account_id = @a", teamId)).toBe(2);
  });

  it("fills only an empty database", async () => {
    await expect(seed(server.db, server.auth, DEMO_PASSWORD)).rejects.toThrow(/empty database/);
  });
});

describe("the shell's reads", () => {
  it("counts own and team records separately", async () => {
    const annaHome = (
      server.db
        .prepare(
          "SELECT a.id FROM account a JOIN account_member m ON m.account_id = a.id WHERE a.kind = 'personal' AND a.name = ?",
        )
        .get(DEMO_USERS[0]!.name) as { id: string }
    ).id;
    const cases = [
      [
        "people/total",
        { networkChannel: "all" },
        "SELECT count(*) AS n FROM person WHERE home_account_id = @a AND deleted_at IS NULL",
        annaHome,
      ],
      ["companies/total", {}, "SELECT count(*) AS n FROM company WHERE home_account_id = @a", annaHome],
      [
        "legalOrganisations/total",
        {},
        "SELECT count(*) AS n FROM legal_organisation WHERE home_account_id = @a",
        annaHome,
      ],
      [
        "people/total",
        { scope: "team", teamAccountId: teamId, networkChannel: "all" },
        `SELECT count(*) AS n FROM person WHERE deleted_at IS NULL AND (home_account_id = @a
           OR id IN (SELECT subject_id FROM record_share WHERE subject_type = 'person' AND account_id = @a))`,
        teamId,
      ],
      [
        "companies/total",
        { scope: "team" },
        `SELECT count(*) AS n FROM company WHERE home_account_id = @a
           OR id IN (SELECT subject_id FROM record_share WHERE subject_type = 'company' AND account_id = @a)`,
        teamId,
      ],
    ] as const;
    for (const [procedure, input, sql, account] of cases) {
      const res = await rpc(server, procedure, { json: input }, { token: tokens.anna });
      expect(res.status, procedure).toBe(200);
      expect(res.body.json.count, `${procedure} ${JSON.stringify(input)}`).toBe(count(sql, account));
    }
  });

  it("narrows people by search text, tag and score", async () => {
    const all = (await rpc(server, "people/total", { json: {} }, { token: tokens.anna })).body.json.count;
    for (const input of [
      { search: "müller" },
      { tags: ["Investor"] },
      { scoreMin: 80 },
      { scoreMin: 20, scoreMax: 40 },
    ]) {
      const res = await rpc(server, "people/total", { json: input }, { token: tokens.anna });
      expect(res.status).toBe(200);
      expect(res.body.json.count, JSON.stringify(input)).toBeGreaterThan(0);
      expect(res.body.json.count, JSON.stringify(input)).toBeLessThan(all);
    }
    // A search text is text, never a pattern or SQL.
    const odd = await rpc(server, "people/total", { json: { search: "%' OR 1=1 --" } }, { token: tokens.anna });
    expect(odd.body.json.count).toBe(0);
  });

  it("lists pinned lists with their positions and sizes", async () => {
    const res = await rpc(server, "lists/list", { json: { filter: "all" } }, { token: tokens.anna });
    const lists = res.body.json as { name: string; isPinned: boolean; pinPosition: number | null; size: number }[];
    expect(
      lists
        .filter((l) => l.isPinned)
        .map((l) => [l.name, l.pinPosition])
        .sort(),
    ).toEqual([
      ["Investoren Seed-Runde", 1],
      ["Kunden DACH", 2],
    ]);
    expect(lists.every((l) => l.size > 0)).toBe(true);
    // Jonas's private lists are not Anna's business; his team-visible one is.
    expect(lists.some((l) => l.name === "Recruiting Pipeline")).toBe(false);
    expect(lists.some((l) => l.name === "Logistik-Partner")).toBe(true);
    const mine = await rpc(server, "lists/list", { json: { filter: "mine" } }, { token: tokens.anna });
    expect(mine.body.json.some((l: { name: string }) => l.name === "Logistik-Partner")).toBe(false);
  });

  it("shows each user only their own sync progress", async () => {
    const anna = await rpc(server, "connections/syncStatus", {}, { token: tokens.anna });
    expect(anna.body.json).toEqual([
      expect.objectContaining({ resource: "contacts", processed: 1240, total: 1812, email: DEMO_USERS[0]!.email }),
    ]);
    const jonas = await rpc(server, "connections/syncStatus", {}, { token: tokens.jonas });
    expect(jonas.body.json).toHaveLength(1);
    expect(jonas.body.json[0]).toMatchObject({ resource: "linkedin", blocked: { reason: "cooldown" } });
    expect(Number.isNaN(Date.parse(jonas.body.json[0].blocked.until))).toBe(false);
  });

  it("counts open duplicate suggestions of the user's accounts", async () => {
    const res = await rpc(server, "merges/total", {}, { token: tokens.anna });
    expect(res.body.json.count).toBeGreaterThan(0);
    server.db.prepare("UPDATE merge_candidate SET status = 'rejected'").run();
    expect((await rpc(server, "merges/total", {}, { token: tokens.anna })).body.json.count).toBe(0);
  });
});
