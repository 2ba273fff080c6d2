import { randomBytes } from "node:crypto";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import type { Browser, BrowserContext, BrowserContextOptions } from "playwright-core";

export const SESSION_TOKEN_KEY = "pylo.session-token";

export interface TestUser {
  name: string;
  email: string;
  password: string;
  token: string;
  userId: string;
}

/** Signs a new user up at the real API server, as the sign-up page at `webUrl` would. */
export async function signUpUser(apiUrl: string, webUrl: string, name = "Test Nutzerin"): Promise<TestUser> {
  const email = `e2e-${randomBytes(5).toString("hex")}@test.example`;
  const password = "richtig-geheim-1";
  const response = await fetch(`${apiUrl}/api/auth/sign-up/email`, {
    method: "POST",
    // The auth server checks the origin of every browser request.
    headers: { "content-type": "application/json", origin: webUrl },
    body: JSON.stringify({ name, email, password }),
  });
  if (response.status !== 200) throw new Error(`sign-up failed: ${response.status} ${await response.text()}`);
  const token = response.headers.get("set-auth-token");
  if (!token) throw new Error("sign-up answered without set-auth-token");
  const { user } = (await response.json()) as { user: { id: string } };
  return { name, email, password, token, userId: user.id };
}

/** The demo users' password, from the note the server writes next to its database. */
function demoPassword(apiDbPath: string): string {
  const text = readFileSync(join(dirname(apiDbPath), "demo-login.txt"), "utf8");
  return /Password \(both\): (\S+)/.exec(text)![1]!;
}

/** Signs one of the seeded demo users in at the real API server; gives the session token. */
export async function signInDemoUser(
  apiUrl: string,
  webUrl: string,
  apiDbPath: string,
  email: string,
): Promise<string> {
  const response = await fetch(`${apiUrl}/api/auth/sign-in/email`, {
    method: "POST",
    headers: { "content-type": "application/json", origin: webUrl },
    body: JSON.stringify({ email, password: demoPassword(apiDbPath) }),
  });
  if (response.status !== 200) throw new Error(`sign-in failed: ${response.status} ${await response.text()}`);
  const token = response.headers.get("set-auth-token");
  if (!token) throw new Error("sign-in answered without set-auth-token");
  return token;
}

/** Calls a procedure of the API server as the holder of `token`, the way the web client does. */
export async function callProcedure<T>(apiUrl: string, token: string, procedure: string, input: unknown): Promise<T> {
  const response = await fetch(`${apiUrl}/api/v1/rpc/${procedure}`, {
    method: "POST",
    headers: { "content-type": "application/json", authorization: `Bearer ${token}` },
    body: JSON.stringify({ json: input }),
  });
  return ((await response.json()) as { json: T }).json;
}

/** A browser context whose pages start with the user's session token in storage. */
export async function signedInContext(
  browser: Browser,
  user: Pick<TestUser, "token">,
  options: BrowserContextOptions = {},
): Promise<BrowserContext> {
  const context = await browser.newContext(options);
  await context.addInitScript(
    ([key, token]) => {
      if (localStorage.getItem(key) === null) localStorage.setItem(key, token);
    },
    [SESSION_TOKEN_KEY, user.token] as const,
  );
  return context;
}
