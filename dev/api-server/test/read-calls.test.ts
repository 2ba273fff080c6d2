import path from "node:path";
import { randomUUID } from "node:crypto";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { startServer, type RunningServer } from "../src/http/server";
import { DEMO_USERS } from "../src/seed/seed";
import { DEMO_PASSWORD, startSeededServer, type SeededServer } from "./support";

// The read procedures answered whole by a reader thread, against the same file answered by the
// main thread's own RPC handler: the two must not differ in a byte.

let seeded: SeededServer;
let plain: RunningServer;
const logged: string[] = [];
/** Paths the threaded server handed to its reader thread. */
const handedOver: string[] = [];

beforeAll(async () => {
  seeded = await startSeededServer({ readers: 1, logTo: logged });
  const { reads } = seeded.server;
  const answer = reads.answer!;
  reads.answer = (call) => {
    handedOver.push(call.path);
    return answer(call);
  };
  plain = await startServer(
    { ...seeded.server.config, port: 0, dbPath: path.join(seeded.server.dir, "pylo.sqlite"), readers: 0 },
    () => {},
  );
});
afterAll(async () => {
  await plain.close();
  await seeded.server.stop();
});
afterEach(() => {
  vi.useRealTimers();
});

interface Call {
  procedure: string;
  body: string;
  token?: string;
  headers?: Record<string, string>;
  /** Sent in chunks, without a length. */
  chunked?: boolean;
}

const asStream = (text: string) =>
  new ReadableStream<Uint8Array>({
    start(controller) {
      controller.enqueue(new TextEncoder().encode(text));
      controller.close();
    },
  });

async function send(server: RunningServer, { procedure, body, token, headers, chunked }: Call) {
  const res = await fetch(`${server.url}/api/v1/rpc/${procedure}`, {
    method: "POST",
    headers: { "content-type": "application/json", ...(token ? { authorization: `Bearer ${token}` } : {}), ...headers },
    ...(chunked ? { body: asStream(body), duplex: "half" } : { body }),
  } as RequestInit);
  // The overview says when it was worked out; that moment is all two answers may differ in.
  const text = (await res.text()).replace(/"generatedAt":"[^"]*"/, '"generatedAt":"…"');
  return { status: res.status, type: res.headers.get("content-type"), text };
}

const json = (input: unknown) => JSON.stringify({ json: input });

describe("read procedures in a reader thread", () => {
  it("answer exactly as the main thread does", async () => {
    const { anna, jonas } = seeded.tokens;
    const { db } = seeded.server;
    const listId = (name: string) => (db.prepare("SELECT id FROM list WHERE name = ?").get(name) as { id: string }).id;
    // Anna's Smart List, last worked out long ago: the thread has it worked out again before reading.
    db.prepare("UPDATE list SET materialized_at = 0 WHERE id = ?").run(listId("Hamburg Netzwerk"));
    const hamburg = { field: "location", op: "eq", value: "Hamburg" };
    const cases: [reason: string, call: Call, status: number, threaded: boolean][] = [
      [
        "a page of the own people",
        { procedure: "people/list", body: json({ sort: "name", limit: 20 }), token: anna },
        200,
        true,
      ],
      [
        "the team's people with their sources",
        {
          procedure: "people/list",
          body: json({ scope: "team", sort: "strength", limit: 20, offset: 5 }),
          token: jonas,
        },
        200,
        true,
      ],
      [
        "a search through the full-text index",
        { procedure: "people/list", body: json({ search: "mar", sort: "interaction", limit: 50 }), token: anna },
        200,
        true,
      ],
      [
        "a count with a facet",
        { procedure: "people/total", body: json({ scope: "team", networkChannel: "crm" }), token: anna },
        200,
        true,
      ],
      ["the search suggestions", { procedure: "search/suggest", body: json({}), token: anna }, 200, true],
      [
        "the day's overview in English",
        { procedure: "heute/overview", body: json({ locale: "en" }), token: jonas },
        200,
        true,
      ],
      [
        "the team's companies by name",
        { procedure: "companies/list", body: json({ scope: "team", sort: "name", limit: 20 }), token: jonas },
        200,
        true,
      ],
      [
        "a page of a list's members with a filter",
        {
          procedure: "lists/get",
          body: json({
            id: listId("Investoren Seed-Runde"),
            limit: 10,
            offset: 0,
            filter: { op: "or", children: [hamburg] },
          }),
          token: anna,
        },
        200,
        true,
      ],
      [
        "a page of a stale Smart List",
        { procedure: "lists/get", body: json({ id: listId("Hamburg Netzwerk"), limit: 10, offset: 0 }), token: anna },
        200,
        true,
      ],
      [
        "a list the user cannot see",
        { procedure: "lists/get", body: json({ id: listId("Konferenz Berlin"), limit: 10, offset: 0 }), token: jonas },
        404,
        true,
      ],
      [
        "a rule's preview",
        {
          procedure: "lists/previewRule",
          body: json({ subjectType: "person", rule: { op: "and", children: [hamburg] } }),
          token: anna,
        },
        200,
        true,
      ],
      [
        "the map of the team",
        { procedure: "places/mapMarkers", body: json({ scope: "team" }), token: jonas },
        200,
        true,
      ],
      [
        "input the contract refuses",
        { procedure: "people/list", body: json({ sort: "name", limit: -1 }), token: anna },
        400,
        true,
      ],
      ["a body that is no JSON", { procedure: "people/total", body: "{", token: anna }, 400, true],
      [
        "a workspace that is not the user's",
        {
          procedure: "people/total",
          body: json({ scope: "team" }),
          token: anna,
          headers: { "x-pylo-account": randomUUID() },
        },
        403,
        true,
      ],
      [
        "a team the user is not in",
        {
          procedure: "people/list",
          body: json({ scope: "team", teamAccountId: randomUUID(), sort: "name", limit: 5 }),
          token: anna,
        },
        403,
        true,
      ],
      ["no session: the main thread refuses it", { procedure: "people/total", body: json({}) }, 401, false],
      [
        "a body without a length takes the main thread",
        { procedure: "people/total", body: json({}), token: anna, chunked: true },
        200,
        false,
      ],
    ];
    for (const [reason, call, status, threaded] of cases) {
      handedOver.length = 0;
      const fromThread = await send(seeded.server, call);
      expect(fromThread.status, reason).toBe(status);
      expect(fromThread, reason).toEqual(await send(plain, call));
      expect(handedOver.length, reason).toBe(threaded ? 1 : 0);
    }
    const smart = db.prepare("SELECT materialized_at FROM list WHERE id = ?").get(listId("Hamburg Netzwerk")) as {
      materialized_at: number;
    };
    expect(smart.materialized_at, "the stale Smart List was worked out again").toBeGreaterThan(0);
  });

  it("log the cause of a fault, as the main thread does", async () => {
    const { db } = seeded.server;
    db.exec("ALTER TABLE network_row RENAME TO network_row_away");
    try {
      logged.length = 0;
      const call = { procedure: "people/total", body: json({}), token: seeded.tokens.anna };
      expect((await send(seeded.server, call)).status).toBe(500);
      expect(logged).toContainEqual(expect.stringMatching(/^error in RPC: no such table: network_row/));
    } finally {
      db.exec("ALTER TABLE network_row_away RENAME TO network_row");
    }
  });

  it("stop at once for a session signed out or expired", async () => {
    const signIn = async () => {
      const res = await fetch(`${seeded.server.url}/api/auth/sign-in/email`, {
        method: "POST",
        headers: { "content-type": "application/json" },
        body: JSON.stringify({ email: DEMO_USERS[0]!.email, password: DEMO_PASSWORD }),
      });
      return res.headers.get("set-auth-token")!;
    };
    const total = (token: string) =>
      send(seeded.server, { procedure: "people/total", body: json({}), token }).then((r) => r.status);

    const signedOut = await signIn();
    expect(await total(signedOut)).toBe(200);
    await fetch(`${seeded.server.url}/api/auth/sign-out`, {
      method: "POST",
      headers: { authorization: `Bearer ${signedOut}`, "content-type": "application/json" },
      body: "{}",
    });
    expect(await total(signedOut)).toBe(401);

    // Unused for its lifetime, a session ends; none kept from before outlives it.
    const expiring = await signIn();
    expect(await total(expiring)).toBe(200);
    const { expiresAt } = seeded.server.db.prepare("SELECT max(expiresAt) AS expiresAt FROM auth_session").get() as {
      expiresAt: string;
    };
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(expiresAt).getTime() + 1_000);
    expect(await total(expiring)).toBe(401);
  });
});
