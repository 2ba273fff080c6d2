import { afterEach, describe, expect, it, vi } from "vitest";
import { API_BASE } from "../platform";
import { m } from "../messages";
import { authClient, currentSession } from "./auth";
import { ApiUnreachableError } from "./reachable";
import { SESSION_TOKEN_KEY } from "./headers";

interface Seen {
  url: string;
  method: string;
  authorization: string | null;
}

/** The browser's fetch, answering every request with the given reply and recording the request. */
function serverAnswering(reply: () => Response | Promise<Response>) {
  const seen: Seen[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
      const request = new Request(input, init);
      seen.push({ url: request.url, method: request.method, authorization: request.headers.get("authorization") });
      return reply();
    }),
  );
  return seen;
}

const json =
  (status: number, body: unknown, headers: Record<string, string> = {}) =>
  () =>
    new Response(JSON.stringify(body), { status, headers: { "content-type": "application/json", ...headers } });

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("authClient", () => {
  it.each([
    { stored: null, expected: null },
    { stored: "", expected: null },
    { stored: "tok-a", expected: "Bearer tok-a" },
  ])("sends the bearer token $stored as $expected", async ({ stored, expected }) => {
    if (stored !== null) localStorage.setItem(SESSION_TOKEN_KEY, stored);
    const seen = serverAnswering(json(200, null));
    await authClient.getSession();
    expect(seen[0]).toEqual({ url: `${API_BASE}/api/auth/get-session`, method: "GET", authorization: expected });
  });

  it.each([
    ["sign-in", () => authClient.signIn.email({ email: "a@b.example", password: "geheim-123" })],
    ["sign-up", () => authClient.signUp.email({ name: "Ana", email: "a@b.example", password: "geheim-123" })],
    ["session", () => authClient.getSession()],
  ])("a %s answer carrying set-auth-token replaces the stored token", async (_, call) => {
    localStorage.setItem(SESSION_TOKEN_KEY, "old");
    serverAnswering(json(200, { token: "body-token", user: {} }, { "set-auth-token": "new-token" }));
    await call();
    expect(localStorage.getItem(SESSION_TOKEN_KEY)).toBe("new-token");
  });

  it("keeps the token when an answer carries none or is an error", async () => {
    localStorage.setItem(SESSION_TOKEN_KEY, "kept");
    serverAnswering(json(401, { message: "Invalid email or password" }, { "set-auth-token": "refused" }));
    const { error } = await authClient.signIn.email({ email: "a@b.example", password: "falsch-falsch" });
    expect(error).toMatchObject({ status: 401, message: "Invalid email or password" });
    serverAnswering(json(200, { user: {} }));
    await authClient.getSession();
    expect(localStorage.getItem(SESSION_TOKEN_KEY)).toBe("kept");
  });
});

describe("currentSession", () => {
  it.each([
    [
      "a session",
      json(200, { session: { id: "s", token: "t" }, user: { id: "u" } }),
      { session: { id: "s", token: "t" }, user: { id: "u" } },
    ],
    ["no session", json(200, null), null],
    ["an error status", json(500, { message: "kaputt" }), null],
  ])("answers %s", async (_, reply, expected) => {
    serverAnswering(reply);
    expect(await currentSession()).toEqual(expected);
  });

  it.each([
    { stored: null, expected: "cookie-session" },
    { stored: "own", expected: "own" },
  ])("with the stored token $stored keeps $expected", async ({ stored, expected }) => {
    if (stored) localStorage.setItem(SESSION_TOKEN_KEY, stored);
    serverAnswering(json(200, { session: { id: "s", token: "cookie-session" }, user: { id: "u" } }));
    await currentSession();
    expect(localStorage.getItem(SESSION_TOKEN_KEY)).toBe(expected);
  });

  it("rejects when no answer came, with the client's own text rather than the browser's", async () => {
    serverAnswering(() => Promise.reject(new TypeError("Failed to fetch")));
    const error = await currentSession().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiUnreachableError);
    expect((error as Error).message).toBe(m.api_unreachable());
  });
});
