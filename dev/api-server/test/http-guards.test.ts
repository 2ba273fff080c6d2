import { randomUUID } from "node:crypto";
import net from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { hashAgentToken } from "../src/connections/agent-reports";
import { TOO_MANY_ATTEMPTS } from "../src/http/auth";
import { escapeControl } from "../src/http/http-util";
import { rpc, signUp, startTestServer, type TestServer } from "./support";

// What the server does with requests from other sites, floods of sign-ins, oversized bodies and
// malformed input.

let server: TestServer;
let user: Awaited<ReturnType<typeof signUp>>;
let home: string;
const log: string[] = [];

const ADMITTED = "http://localhost:5174";

beforeAll(async () => {
  server = await startTestServer({ logTo: log });
  user = await signUp(server, "Greta Guard");
  home = (
    server.db
      .prepare(
        "SELECT a.id FROM account a JOIN account_member m ON m.account_id = a.id WHERE a.kind = 'personal' AND m.user_id = ?",
      )
      .get(user.userId) as { id: string }
  ).id;
});
afterAll(() => server.stop());

function card(): string {
  const id = randomUUID();
  server.db
    .prepare(
      "INSERT INTO person (id, home_account_id, display_name, origin, created_at, updated_at) VALUES (?, ?, 'Opfer Karte', 'manual', ?, ?)",
    )
    .run(id, home, Date.now(), Date.now());
  return id;
}
const inTrash = (id: string) =>
  (server.db.prepare("SELECT deleted_at FROM person WHERE id = ?").get(id) as { deleted_at: number | null })
    .deleted_at !== null;

/** The session cookie a browser holds after signing in on the web client. */
async function browserSession(): Promise<{ cookie: string; token: string }> {
  const res = await fetch(`${server.url}/api/auth/sign-in/email`, {
    method: "POST",
    headers: { "content-type": "application/json", origin: ADMITTED },
    body: JSON.stringify({ email: user.email, password: user.password }),
  });
  expect(res.status).toBe(200);
  const cookie = res.headers
    .getSetCookie()
    .map((c) => c.split(";")[0]!)
    .find((c) => c.startsWith("better-auth.session_token="))!;
  return { cookie, token: res.headers.get("set-auth-token")! };
}

describe("calls authorised by the session cookie", () => {
  const json = (ids: string[]) => JSON.stringify({ json: { personIds: ids } });
  it.each([
    { reason: "the web client's own origin with JSON", origin: ADMITTED, type: "application/json", status: 200 },
    { reason: "another site", origin: "https://evil.example", type: "application/json", status: 403 },
    { reason: "an opaque origin (sandboxed frame, file)", origin: "null", type: "application/json", status: 403 },
    { reason: "no origin at all", origin: undefined, type: "application/json", status: 403 },
    { reason: "a text/plain body, which any form can send", origin: ADMITTED, type: "text/plain", status: 415 },
    {
      reason: "a multipart body, which any form can send",
      origin: ADMITTED,
      type: "multipart/form-data; boundary=x",
      status: 415,
    },
    {
      reason: "a plain HTML form on another site",
      origin: "https://evil.example",
      type: "application/x-www-form-urlencoded",
      status: 403,
    },
  ])("$reason → $status", async ({ origin, type, status }) => {
    const { cookie } = await browserSession();
    const id = card();
    const res = await fetch(`${server.url}/api/v1/rpc/people/remove`, {
      method: "POST",
      headers: { cookie, "content-type": type, ...(origin ? { origin } : {}) },
      body: json([id]),
    });
    expect(res.status).toBe(status);
    expect(inTrash(id)).toBe(status === 200);
  });

  it("leaves calls with the bearer token alone, whatever their origin", async () => {
    const id = card();
    const res = await rpc(
      server,
      "people/remove",
      { json: { personIds: [id] } },
      { token: user.token, headers: { origin: "https://evil.example" } },
    );
    expect(res.status).toBe(200);
    expect(inTrash(id)).toBe(true);
  });

  it("does not end the web client's session when another site sends the browser to the desktop completion", async () => {
    const { cookie, token } = await browserSession();
    const res = await fetch(`${server.url}/api/v1/desktop-auth/complete?next=%2F`, {
      headers: { cookie },
      redirect: "manual",
    });
    expect(res.status).toBe(302);
    expect(new URL(res.headers.get("location")!).searchParams.has("code")).toBe(false);
    expect((await rpc(server, "people/total", { json: {} }, { token })).status).toBe(200);
  });
});

describe("sign-in limits", () => {
  let limited: TestServer;
  beforeAll(async () => {
    limited = await startTestServer({ signInLimit: { windowSeconds: 300, perAddress: 6, perAccount: 3 } });
  });
  afterAll(() => limited.stop());

  // The two loopback addresses are two clients to the server.
  const GUESSER = "127.0.0.1";
  const OWNER = "[::1]";
  const attempt = (email: string, password: string, client = GUESSER) =>
    fetch(`http://${client}:${limited.port}/api/auth/sign-in/email`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ email, password }),
    });

  it("refuses an account after three failed guesses and the address after six attempts, with 429 and a text", async () => {
    const victim = await signUp(limited, "Vera Victim");
    const other = await signUp(limited, "Otto Other");
    for (let i = 0; i < 3; i++) expect((await attempt(victim.email, `falsch-${i}-geheim`)).status).toBe(401);

    // Now even the right password waits: the guesser cannot tell when they hit it.
    const refused = await attempt(victim.email, victim.password);
    expect(refused.status).toBe(429);
    expect(Number(refused.headers.get("retry-after"))).toBeGreaterThan(0);
    expect(await refused.json()).toMatchObject({ message: TOO_MANY_ATTEMPTS });

    // The owner from their own client is not locked out by someone else's guesses.
    expect((await attempt(victim.email, victim.password, OWNER)).status).toBe(200);

    // Another account from the same address still gets in, until the address has used its six.
    expect((await attempt(other.email, other.password)).status).toBe(200);
    expect((await attempt(other.email, other.password)).status).toBe(200);
    const flooded = await attempt(other.email, other.password);
    expect(flooded.status).toBe(429);
    expect(await flooded.json()).toMatchObject({ message: TOO_MANY_ATTEMPTS });
  });

  it("never refuses a session lookup: a team behind one address opens pages all day", async () => {
    const { token } = await signUp(limited, "Tina Team");
    const lookup = () =>
      fetch(`http://${GUESSER}:${limited.port}/api/auth/get-session`, {
        headers: { authorization: `Bearer ${token}` },
      });
    // More lookups than the general limit allows in one window, without a pause between them.
    for (let batch = 0; batch < 8; batch++) {
      const statuses = await Promise.all(Array.from({ length: 50 }, async () => (await lookup()).status));
      expect(statuses.filter((status) => status !== 200)).toEqual([]);
    }
  });
});

describe("bounded bodies", () => {
  const agentConnection = (provider: "whatsapp" | "linkedin") => {
    const id = randomUUID();
    const token = `agent-${randomUUID()}`;
    server.db
      .prepare(
        `INSERT INTO connected_account (id, user_id, provider, status, agent_token_hash, connected_at)
         VALUES (?, ?, ?, 'active', ?, ?)`,
      )
      .run(id, user.userId, provider, hashAgentToken(token), Date.now());
    return { id, token };
  };
  const big = (bytes: number) => JSON.stringify({ padding: "x".repeat(bytes) });
  /** The same bytes without a length up front, as a client streaming its body sends them. */
  const streamed = (text: string) =>
    new ReadableStream({
      start(controller) {
        controller.enqueue(new TextEncoder().encode(text));
        controller.close();
      },
    });

  it.each([
    {
      reason: "a sign-in of 2 MB",
      request: () => ({ path: "/api/auth/sign-in/email", body: big(2 << 20), headers: {} }),
    },
    {
      reason: "a sign-up of 2 MB sent without a length",
      request: () => ({ path: "/api/auth/sign-up/email", body: streamed(big(2 << 20)), headers: {} }),
    },
    {
      reason: "a WhatsApp agent status of 2 MB",
      request: () => {
        const c = agentConnection("whatsapp");
        return {
          path: `/api/v1/whatsapp/status/${c.id}`,
          body: big(2 << 20),
          headers: { authorization: `Bearer ${c.token}` },
        };
      },
    },
    {
      reason: "a LinkedIn photo of 20 MB sent without a length",
      request: () => {
        const c = agentConnection("linkedin");
        return {
          path: `/api/v1/linkedin/photo/${c.id}`,
          body: streamed(big(20 << 20)),
          headers: { authorization: `Bearer ${c.token}` },
        };
      },
    },
    {
      reason: "an RPC call of 17 MB",
      request: () => ({
        path: "/api/v1/rpc/people/total",
        body: big(17 << 20),
        headers: { authorization: `Bearer ${user.token}` },
      }),
    },
  ])("answers 413 to $reason, not a reset", async ({ request }) => {
    const { path, body, headers } = request();
    const res = await fetch(`${server.url}${path}`, {
      method: "POST",
      headers: { "content-type": "application/json", ...headers },
      body,
      duplex: "half",
    } as RequestInit);
    expect(res.status).toBe(413);
  });

  it("lets a client that writes all of a 17 MB call before reading get the 413, not a broken pipe", async () => {
    const body = Buffer.from(big(17 << 20));
    const head =
      "POST /api/v1/rpc/people/total HTTP/1.1\r\nhost: localhost\r\ncontent-type: application/json\r\n" +
      `authorization: Bearer ${user.token}\r\ncontent-length: ${body.length}\r\n\r\n`;
    const outcome = await new Promise<{ answer: string; error?: string }>((resolve) => {
      const socket = net.connect(server.port, "127.0.0.1");
      let answer = "";
      socket.on("data", (chunk) => (answer += chunk.toString("latin1")));
      socket.on("error", (error: NodeJS.ErrnoException) => resolve({ answer, error: error.code }));
      socket.on("close", () => resolve({ answer }));
      socket.write(head);
      socket.end(body);
    });
    expect(outcome.error).toBeUndefined();
    expect(outcome.answer.split("\r\n")[0]).toBe("HTTP/1.1 413 Payload Too Large");
  });
});

describe("malformed input", () => {
  const long = "a".repeat(60_000);
  it.each([
    ["people/list", { search: long }],
    ["people/total", { search: long }],
    ["companies/total", { search: long }],
    ["legalOrganisations/total", { search: long }],
    ["lists/list", { search: long }],
  ])("%s answers 400 with a message to a search text beyond any name", async (procedure, input) => {
    const res = await rpc(server, procedure, { json: input }, { token: user.token });
    expect(res.status).toBe(400);
    expect(res.body.json.message).toMatch(/Suchtext ist zu lang/);
  });

  /** A rule whose groups nest `depth` deep around one condition. */
  const nested = (depth: number) => {
    let rule: unknown = { field: "name", op: "contains", value: "a" };
    for (let i = 0; i < depth; i++) rule = { op: "and", children: [rule] };
    return rule;
  };
  const wide = { op: "or", children: Array.from({ length: 11 }, () => nested(0)) };
  it.each([
    {
      reason: "nested a thousand deep",
      procedure: "lists/previewRule",
      rule: nested(1000),
      text: /zu tief verschachtelt/,
    },
    { reason: "nested a thousand deep", procedure: "lists/create", rule: nested(1000), text: /zu tief verschachtelt/ },
    { reason: "nested nine deep", procedure: "lists/previewRule", rule: nested(9), text: /zu tief verschachtelt/ },
    {
      reason: "of 20 groups of 11 conditions",
      procedure: "lists/previewRule",
      rule: { op: "and", children: Array.from({ length: 20 }, () => wide) },
      text: /zu umfangreich/,
    },
  ])("refuses a rule $reason on $procedure with the rule engine's text", async ({ procedure, rule, text }) => {
    const res = await rpc(
      server,
      procedure,
      { json: { name: "Tief", subjectType: "person", rule } },
      { token: user.token },
    );
    expect(res.status).toBe(400);
    expect(JSON.stringify(res.body)).toMatch(text);
  });

  it.each([
    { reason: "a name of 5 MB", input: { displayName: "x".repeat(5 << 20) } },
    { reason: "a blank name", input: { displayName: "   " } },
    { reason: "a number of 5 MB", input: { displayName: "Nina Nummer", phone: "1".repeat(5 << 20) } },
  ])("refuses to add a contact with $reason", async ({ input }) => {
    const res = await rpc(server, "people/create", { json: input }, { token: user.token });
    expect(res.status).toBe(400);
  });

  it.each([
    "/api/v1/whatsapp/status/%E0%A4%A",
    "/api/v1/whatsapp/messages/%E0%A4%A",
    "/api/v1/linkedin/status/%zz",
    "/api/v1/linkedin/photo/%E0%A4%A",
  ])("answers 400 to the broken escape in %s", async (path) => {
    const res = await fetch(`${server.url}${path}`, {
      method: "POST",
      headers: { authorization: "Bearer x", "content-type": "application/json" },
      body: "{}",
    });
    expect(res.status).toBe(400);
  });

  it("keeps the secret parts of photo addresses out of the request log", async () => {
    const [account, photo] = [randomUUID(), randomUUID()];
    await fetch(`${server.url}/api/v1/linkedin/photo/${account}/${photo}`);
    const line = log.find((l) => l.startsWith("GET /api/v1/linkedin/photo/"));
    expect(line).toBeDefined();
    expect(line).not.toContain(account);
    expect(line).not.toContain(photo);
  });

  it("writes the auth library's own reports as one escaped line each", async () => {
    const res = await fetch(`${server.url}/api/auth/sign-in/social`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ provider: "x\r\nGET /admin 200" }),
    });
    expect(res.status).toBe(404);
    const report = log.find((l) => l.startsWith("auth error: Provider not found"));
    expect(report).toContain("x\\r\\nGET /admin 200");
    expect(log.filter((l) => /[\r\n]/.test(l) || l.startsWith("GET /admin"))).toEqual([]);
  });

  it.each([
    ["a forged line", "/x\r\nGET /admin 200", "/x\\x0d\\x0aGET /admin 200"],
    ["a terminal escape", "/x\u001b[2J", "/x\\x1b[2J"],
    ["plain text", "/api/v1/health", "/api/v1/health"],
  ])("logs %s as one harmless line", (_name, text, shown) => {
    expect(escapeControl(text)).toBe(shown);
  });
});

describe("input a list's screens save", () => {
  let listId: string;
  let viewId: string;
  let member: string;
  let day: string;
  let amount: string;
  const layoutConfig = { table: { columns: ["name"] }, board: { title: "name" } };
  const call = (procedure: string, input: unknown) => rpc(server, procedure, { json: input }, { token: user.token });
  const ok = async (procedure: string, input: unknown) => {
    const res = await call(procedure, input);
    expect(res.status, JSON.stringify(res.body)).toBe(200);
    return res.body.json;
  };
  const attribute = async (key: string, dataType: string) =>
    (await ok("customFields/create", { subjectType: "person", scope: "list", listId, key, label: key, dataType })).id;
  /** Everything the refused calls below could have written. */
  const stored = () => ({
    views: server.db.prepare("SELECT * FROM list_view WHERE list_id = ? ORDER BY id").all(listId),
    values: server.db.prepare("SELECT field_id, value FROM custom_field_value WHERE list_id = ?").all(listId),
    companies: server.db.prepare("SELECT count(*) AS n FROM company").get(),
  });

  beforeAll(async () => {
    listId = (await ok("lists/create", { name: "Eingaben", subjectType: "person" })).id;
    member = card();
    await ok("lists/addMembers", { listId, subjectIds: [member] });
    day = `custom.${await attribute("termin", "date")}`;
    amount = await attribute("betrag", "number");
    viewId = (await ok("views/create", { listId, name: "Basis", defaultLayout: "table", layoutConfig })).id;
  });

  const filterOn = (field: string, op: string, value?: unknown) => ({ op: "and", children: [{ field, op, value }] });
  const huge = "x".repeat(4 << 20);
  it.each([
    {
      reason: "a view whose filter compares a date with a word, which every read of the view would refuse",
      procedure: "views/create",
      input: () => ({
        listId,
        name: "Morgen",
        defaultLayout: "table",
        layoutConfig,
        extraFilter: filterOn(day, "eq", "morgen"),
      }),
      text: /braucht ein Datum/,
    },
    {
      reason: "the same filter saved into an existing view",
      procedure: "views/update",
      input: () => ({ id: viewId, extraFilter: filterOn(day, "eq", "morgen") }),
      text: /braucht ein Datum/,
    },
    {
      reason: "a filter on an attribute the list does not have",
      procedure: "views/update",
      input: () => ({ id: viewId, extraFilter: filterOn(`custom.${randomUUID()}`, "is_set") }),
      text: /Feld, das es nicht mehr gibt/,
    },
    {
      reason: "a sort by tags, which a list cannot order by",
      procedure: "views/update",
      input: () => ({ id: viewId, sort: { field: "tag", direction: "asc" } }),
      text: /kann nicht sortiert werden/,
    },
    {
      reason: "a board summing a field that holds no numbers",
      procedure: "views/update",
      input: () => ({ id: viewId, layoutConfig: { ...layoutConfig, board: { title: "name", sumField: day } } }),
      text: /Zahlen-Attribut/,
    },
    {
      reason: "a column key of 4 MB",
      procedure: "views/create",
      input: () => ({
        listId,
        name: "Breit",
        defaultLayout: "table",
        layoutConfig: { ...layoutConfig, table: { columns: [huge] } },
      }),
    },
    {
      reason: "a sort field of 4 MB",
      procedure: "views/update",
      input: () => ({ id: viewId, sort: { field: huge, direction: "asc" } }),
    },
    {
      reason: "a filter value of 4 MB",
      procedure: "views/update",
      input: () => ({ id: viewId, extraFilter: filterOn("name", "contains", huge) }),
    },
    {
      reason: "a number so large that two of them on a board add up beyond a double",
      procedure: "customFields/setValue",
      input: () => ({ fieldId: amount, subjectId: member, listId, value: 1.7e308 }),
      text: /zu groß/,
    },
    {
      reason: "a date with text after it, which used to be cut off and stored",
      procedure: "customFields/setValue",
      input: () => ({ fieldId: day.slice("custom.".length), subjectId: member, listId, value: "2024-02-29 oder so" }),
      text: /braucht ein Datum/,
    },
    {
      reason: "a date with a time of day after it",
      procedure: "customFields/setValue",
      input: () => ({ fieldId: day.slice("custom.".length), subjectId: member, listId, value: "2024-02-29T23:30:00Z" }),
      text: /braucht ein Datum/,
    },
    {
      reason: "a company domain with words after it",
      procedure: "companies/create",
      input: () => ({ name: "Wortreich", domain: "wortreich.example und mehr" }),
    },
  ])("refuses $reason with 400 and keeps nothing", async ({ procedure, input, text }) => {
    const before = stored();
    const res = await call(procedure, input());
    expect(res.status).toBe(400);
    if (text) expect(res.body.json.message).toMatch(text);
    expect(stored()).toEqual(before);
  });

  it("takes a change of columns of a copied view whose board sums an attribute only the original has", async () => {
    const board = { title: "name", sumField: `custom.${amount}` };
    await ok("views/update", { id: viewId, layoutConfig: { ...layoutConfig, board } });
    const copy = await ok("lists/duplicate", { id: listId });
    const [view] = await ok("views/list", { listId: copy.id });
    await ok("views/update", { id: view.id, layoutConfig: { table: { columns: ["name", "company"] }, board } });
  });

  it("keeps a view the list can run, and its board adds the largest numbers it takes", async () => {
    const filter = filterOn(day, "eq", "2024-02-29");
    const sort = { field: day, direction: "desc" };
    await ok("views/update", { id: viewId, extraFilter: filter });
    await ok("views/update", { id: viewId, sort });
    const board = { title: "name", sumField: `custom.${amount}` };
    await ok("views/update", { id: viewId, layoutConfig: { ...layoutConfig, board } });
    await ok("customFields/setValue", {
      fieldId: day.slice("custom.".length),
      subjectId: member,
      listId,
      value: "2024-02-29",
    });
    expect((await ok("lists/get", { id: listId, filter, sort })).filteredCount).toBe(1);

    const other = card();
    await ok("lists/addMembers", { listId, subjectIds: [other] });
    await ok("lists/createStage", { listId, name: "Offen" });
    const [stage] = (await ok("lists/stages", { listId })).stages;
    for (const subjectId of [member, other]) {
      await ok("lists/moveToStage", { listId, subjectId, stageId: stage.id });
      await ok("customFields/setValue", { fieldId: amount, subjectId, listId, value: Number.MAX_SAFE_INTEGER });
    }
    const stats = await ok("lists/boardStats", { listId, sumField: `custom.${amount}` });
    expect(stats.stats[0].sum).toBe(2 * Number.MAX_SAFE_INTEGER);
  });
});
