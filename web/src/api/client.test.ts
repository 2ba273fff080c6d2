import { QueryClient } from "@tanstack/react-query";
import { createTanstackQueryUtils } from "@orpc/tanstack-query";
import { describe, expect, it } from "vitest";
import { createApiClient, RPCError } from "./client";
import { errorText } from "./errorText";
import { ACCOUNT_KEY, rpcHeaders, SESSION_TOKEN_KEY } from "./headers";

interface Sent {
  url: string;
  method: string;
  headers: Headers;
  body: string;
  redirect: RequestRedirect | undefined;
}

function jsonReply(status: number, body: unknown) {
  return new Response(JSON.stringify(body), { status, headers: { "content-type": "application/json" } });
}

/** A client whose transport records the request and answers with the given reply. */
function clientAnswering(reply: () => Response, headers = rpcHeaders) {
  const sent: Sent[] = [];
  const client = createApiClient({
    baseUrl: "https://api.test/",
    headers,
    fetch: async (input, init) => {
      const request = input as Request;
      sent.push({
        url: request.url,
        method: request.method,
        headers: request.headers,
        body: await request.text(),
        redirect: init?.redirect,
      });
      return reply();
    },
  });
  // The wire form does not depend on which procedures the contract declares.
  const anyClient = client as unknown as Record<string, Record<string, (input?: unknown) => Promise<unknown>>>;
  return { client: anyClient, sent };
}

const ok = () => jsonReply(200, { json: null });

describe("RPC request encoding", () => {
  it("posts to the procedure's address without following redirects", async () => {
    const { client, sent } = clientAnswering(ok);
    await client.people.total({});
    expect(sent[0]).toMatchObject({
      url: "https://api.test/api/v1/rpc/people/total",
      method: "POST",
      redirect: "manual",
    });
    expect(sent[0].headers.get("content-type")).toBe("application/json");
  });

  it.each<[string, unknown, unknown]>([
    ["absent input", undefined, {}],
    ["empty input", {}, { json: {} }],
    [
      "date",
      { since: new Date("2025-02-03T04:05:06.000Z") },
      { json: { since: "2025-02-03T04:05:06.000Z" }, meta: [[1, "since"]] },
    ],
    ["invalid date", { at: new Date("nope") }, { json: { at: null }, meta: [[1, "at"]] }],
    ["undefined list element", { ids: ["a", undefined] }, { json: { ids: ["a", null] }, meta: [[3, "ids", 1]] }],
    ["undefined member", { a: 1, b: undefined }, { json: { a: 1 } }],
    ["big integer", { n: 12345678901234567890n }, { json: { n: "12345678901234567890" }, meta: [[0, "n"]] }],
    ["not-a-number", { x: NaN }, { json: { x: null }, meta: [[2, "x"]] }],
    [
      "set of dates",
      { s: new Set([new Date("2025-01-01T00:00:00.000Z")]) },
      {
        json: { s: ["2025-01-01T00:00:00.000Z"] },
        meta: [
          [1, "s", 0],
          [6, "s"],
        ],
      },
    ],
    ["map", { m: new Map([["k", 1]]) }, { json: { m: [["k", 1]] }, meta: [[7, "m"]] }],
    [
      "URL and pattern",
      { u: new URL("https://x.test/a"), r: /a+/gi },
      {
        json: { u: "https://x.test/a", r: "/a+/gi" },
        meta: [
          [4, "u"],
          [5, "r"],
        ],
      },
    ],
  ])("%s", async (_, input, body) => {
    const { client, sent } = clientAnswering(ok);
    await client.people.list(input);
    expect(JSON.parse(sent[0].body)).toEqual(body);
  });

  it.each([
    { token: null, account: null, expected: {} },
    { token: "", account: "", expected: {} },
    { token: "tok", account: "acc-1", expected: { authorization: "Bearer tok", "x-pylo-account": "acc-1" } },
  ])("headers for token $token and account $account are read at each call", async ({ token, account, expected }) => {
    if (token !== null) window.localStorage.setItem(SESSION_TOKEN_KEY, token);
    if (account !== null) window.localStorage.setItem(ACCOUNT_KEY, account);
    const { client, sent } = clientAnswering(ok);
    await client.people.total({});
    expect(sent[0].headers.get("authorization")).toBe(expected.authorization ?? null);
    expect(sent[0].headers.get("x-pylo-account")).toBe(expected["x-pylo-account"] ?? null);
  });
});

describe("RPC reply decoding", () => {
  it("applies the reply's type notes", async () => {
    const { client } = clientAnswering(() =>
      jsonReply(200, {
        json: { at: "2025-02-03T00:00:00.000Z", n: "7" },
        meta: [
          [1, "at"],
          [0, "n"],
        ],
      }),
    );
    expect(await client.people.get({})).toEqual({ at: new Date("2025-02-03T00:00:00.000Z"), n: 7n });
  });

  it.each([
    {
      name: "a defined error",
      reply: () =>
        jsonReply(409, {
          json: { defined: true, code: "CONFLICT", status: 409, message: "Schon vorhanden", data: {} },
        }),
      expected: { defined: true, code: "CONFLICT", status: 409, message: "Schon vorhanden" },
    },
    {
      name: "a bare 404",
      reply: () => jsonReply(404, { json: "not an error object" }),
      expected: { defined: false, code: "NOT_FOUND", status: 404, message: "Not Found" },
    },
    {
      name: "a bare status outside the table",
      reply: () => jsonReply(418, { json: { teapot: true } }),
      expected: { defined: false, code: "MALFORMED_ERROR_RESPONSE", status: 418 },
    },
    {
      name: "an unknown code without message",
      reply: () => jsonReply(400, { json: { defined: false, code: "LIST_FULL", status: 400, message: "" } }),
      expected: { code: "LIST_FULL", status: 400, message: "LIST_FULL" },
    },
  ])("rejects $name with an RPCError", async ({ reply, expected }) => {
    const { client } = clientAnswering(reply);
    const error = await client.people.total({}).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(RPCError);
    expect(error).toMatchObject(expected);
  });

  it("keeps the reply in the data of an undecodable error", async () => {
    const { client } = clientAnswering(() => jsonReply(503, { json: "down" }));
    const error = (await client.people.total({}).catch((e: unknown) => e)) as InstanceType<typeof RPCError>;
    expect(error.code).toBe("SERVICE_UNAVAILABLE");
    expect(error.data).toMatchObject({ status: 503, body: "down" });
  });

  it.each([
    {
      name: "an unreadable body",
      reply: () => new Response("{broken", { status: 200, headers: { "content-type": "application/json" } }),
      message: "Cannot parse response body, please check the response body and content-type.",
    },
    {
      name: "a note on a missing member",
      reply: () => jsonReply(200, { json: {}, meta: [[1, "missing", "deeper"]] }),
      message: "Invalid RPC response format.",
    },
  ])("rejects $name with the fixed text", async ({ reply, message }) => {
    const { client } = clientAnswering(reply);
    await expect(client.people.total({})).rejects.toThrow(message);
  });
});

describe("error text of a failed call", () => {
  const FALLBACK = "Speichern fehlgeschlagen.";
  const error = (code: string, status: number, message: string) =>
    jsonReply(status, { json: { defined: false, code, status, message } });
  it.each([
    ["the server's own message is shown", () => error("FORBIDDEN", 403, "Kein Zugriff."), "Kein Zugriff."],
    ["a bare status gets the library's wording, never shown", () => jsonReply(404, { json: "x" }), FALLBACK],
    ["a code without a message", () => error("LIST_FULL", 400, ""), FALLBACK],
    ["input the server's schema refused", () => error("BAD_REQUEST", 400, "Input validation failed"), FALLBACK],
    ["a crash on the server", () => error("INTERNAL_SERVER_ERROR", 500, "Internal Server Error"), FALLBACK],
    ["a status outside the table", () => jsonReply(418, { json: { teapot: true } }), FALLBACK],
  ])("%s", async (_reason, reply, expected) => {
    const { client } = clientAnswering(reply);
    expect(errorText(await client.people.total({}).catch((e: unknown) => e), FALLBACK)).toBe(expected);
  });

  it.each([
    [
      "the client's own text, e.g. when the server is unreachable",
      new Error("Server nicht erreichbar."),
      "Server nicht erreichbar.",
    ],
    ["an error without text", new Error(""), FALLBACK],
    ["something thrown that is no error", "kaputt", FALLBACK],
  ])("%s", (_reason, thrown, expected) => {
    expect(errorText(thrown, FALLBACK)).toBe(expected);
  });
});

describe("cache keys", () => {
  it("invalidating a procedure or namespace prefix reaches the reads it should", async () => {
    const { client } = clientAnswering(() => jsonReply(200, { json: 1 }));
    const utils = createTanstackQueryUtils(client as never) as unknown as Record<
      string,
      Record<
        string,
        { queryOptions(o: { input: unknown }): { queryKey: unknown[] }; key(o?: { input: unknown }): unknown[] }
      > & {
        key(): unknown[];
      }
    >;
    const cache = new QueryClient();
    const keys = {
      page1: utils.people.list.queryOptions({ input: { offset: 0 } }).queryKey,
      page2: utils.people.list.queryOptions({ input: { offset: 50 } }).queryKey,
      total: utils.people.total.queryOptions({ input: {} }).queryKey,
      company: utils.companies.total.queryOptions({ input: {} }).queryKey,
    };
    expect(keys.page1).toEqual([["people", "list"], { type: "query", input: { offset: 0 } }]);
    for (const key of Object.values(keys)) cache.setQueryData(key, 1);
    const stale = () =>
      Object.entries(keys)
        .filter(([, key]) => cache.getQueryState(key)?.isInvalidated)
        .map(([name]) => name);

    await cache.invalidateQueries({ queryKey: utils.people.list.key({ input: { offset: 50 } }) });
    expect(stale()).toEqual(["page2"]);
    await cache.invalidateQueries({ queryKey: utils.people.list.key() });
    expect(stale()).toEqual(["page1", "page2"]);
    await cache.invalidateQueries({ queryKey: utils.people.key() });
    expect(stale()).toEqual(["page1", "page2", "total"]);
  });
});
