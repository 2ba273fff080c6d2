import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { answerConsent, rpc, signUp, startTestServer, type TestServer } from "./support";

let server: TestServer;
const logLines: string[] = [];

beforeAll(async () => {
  server = await startTestServer({ logTo: logLines });
});
afterAll(() => server.stop());

/** A minimal cookie jar: what a browser would keep for the server's origin. */
class Jar {
  private cookies = new Map<string, string>();
  take(res: Response) {
    for (const line of res.headers.getSetCookie()) {
      const [pair, ...attrs] = line.split(";");
      const eq = pair!.indexOf("=");
      const name = pair!.slice(0, eq).trim();
      const expired = attrs.some((a) => a.trim().toLowerCase() === "max-age=0");
      if (expired) this.cookies.delete(name);
      else this.cookies.set(name, pair!.slice(eq + 1).trim());
    }
  }
  header(): Record<string, string> {
    if (this.cookies.size === 0) return {};
    return { cookie: [...this.cookies].map(([k, v]) => `${k}=${v}`).join("; ") };
  }
}

async function startGoogle(callbackURL: string, jar: Jar) {
  const res = await fetch(`${server.url}/api/auth/sign-in/social`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ provider: "google", callbackURL, disableRedirect: true }),
  });
  expect(res.status).toBe(200);
  jar.take(res);
  const { url } = (await res.json()) as { url: string };
  return url;
}

const consent = (consentUrl: string, decision: "allow" | "deny") =>
  answerConsent(server, consentUrl, decision, { email: "greta.lange@gmail.example", name: "Greta Lange" });

async function get(url: string, jar: Jar) {
  const res = await fetch(url, { headers: jar.header(), redirect: "manual" });
  jar.take(res);
  return res;
}

async function exchange(code: string) {
  return fetch(`${server.url}/api/v1/desktop-auth/exchange`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ code }),
  });
}

async function desktopSignIn(next: string) {
  const appJar = new Jar();
  const consentUrl = await startGoogle(
    `${server.url}/api/v1/desktop-auth/complete?next=${encodeURIComponent(next)}`,
    appJar,
  );
  // The system browser has none of the program's cookies.
  const browser = new Jar();
  const callback = await get(await consent(consentUrl, "allow"), browser);
  expect(callback.status).toBe(302);
  const complete = await get(callback.headers.get("location")!, browser);
  expect(complete.status).toBe(302);
  return { link: new URL(complete.headers.get("location")!), browser };
}

describe("e-mail sign-up and sign-in", () => {
  it("signs up, signs in with bearer tokens and signs out", async () => {
    const user = await signUp(server, "Eva Koch");
    expect((await rpc(server, "team/myAccounts", {}, { token: user.token })).status).toBe(200);

    const wrong = await fetch(`${server.url}/api/auth/sign-in/email`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ email: user.email, password: "falsch-falsch" }),
    });
    expect(wrong.status).toBe(401);
    expect(wrong.headers.get("set-auth-token")).toBeNull();

    const signIn = await fetch(`${server.url}/api/auth/sign-in/email`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ email: user.email, password: user.password }),
    });
    expect(signIn.status).toBe(200);
    const token = signIn.headers.get("set-auth-token")!;
    const session = await fetch(`${server.url}/api/auth/get-session`, {
      headers: { authorization: `Bearer ${token}` },
    });
    expect((await session.json()).user.email).toBe(user.email);
    expect((await rpc(server, "people/total", { json: {} }, { token })).status).toBe(200);

    const signOut = await fetch(`${server.url}/api/auth/sign-out`, {
      method: "POST",
      headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
      body: "{}",
    });
    expect(signOut.status).toBe(200);
    expect((await rpc(server, "people/total", { json: {} }, { token })).status).toBe(401);
    // The other session of the same user is untouched.
    expect((await rpc(server, "people/total", { json: {} }, { token: user.token })).status).toBe(200);
  });

  it("looks a session up again after a sign-out, but not after other users' writes", async () => {
    const [eva, paul] = [await signUp(server, "Eva Lang"), await signUp(server, "Paul Lang")];
    const total = (token: string) => rpc(server, "people/total", { json: {} }, { token });
    expect((await total(eva.token)).status).toBe(200);
    const lookups = vi.spyOn(server.auth.api, "getSession");
    try {
      const created = await rpc(
        server,
        "people/create",
        { json: { displayName: "Neu Kontakt" } },
        { token: paul.token },
      );
      expect(created.status).toBe(200);
      expect((await total(eva.token)).status).toBe(200);
      expect(lookups.mock.calls.length).toBe(1); // Paul's own lookup only

      const signOut = await fetch(`${server.url}/api/auth/sign-out`, {
        method: "POST",
        headers: { authorization: `Bearer ${eva.token}`, "content-type": "application/json" },
        body: "{}",
      });
      expect(signOut.status).toBe(200);
      expect((await total(eva.token)).status).toBe(401);
    } finally {
      lookups.mockRestore();
    }
  });

  it("refuses a second account for the same address", async () => {
    const user = await signUp(server);
    const again = await fetch(`${server.url}/api/auth/sign-up/email`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ name: "Zweitkonto", email: user.email, password: "noch-ein-passwort" }),
    });
    expect(again.status).toBeGreaterThanOrEqual(400);
    expect((await again.json()).message).toBeTruthy();
  });

  it("keeps only password hashes", () => {
    const rows = server.db.prepare("SELECT password FROM auth_account WHERE password IS NOT NULL").all() as {
      password: string;
    }[];
    expect(rows.length).toBeGreaterThan(0);
    for (const r of rows) expect(r.password).not.toContain("richtig-geheim-1");
  });
});

describe("Google sign-in in the browser", () => {
  it("returns to the web client signed in", async () => {
    const browser = new Jar();
    const consentUrl = await startGoogle("http://localhost:5174/netzwerk", browser);
    expect(new URL(consentUrl).origin).toBe(server.url);
    const callback = await get(await consent(consentUrl, "allow"), browser);
    expect(callback.status).toBe(302);
    expect(callback.headers.get("location")).toBe("http://localhost:5174/netzwerk");
    const session = await get(`${server.url}/api/auth/get-session`, browser);
    expect((await session.json()).user).toMatchObject({ email: "greta.lange@gmail.example", name: "Greta Lange" });
  });

  it("refuses a callback arriving in a browser that did not start the sign-in", async () => {
    const starter = new Jar();
    const consentUrl = await startGoogle("http://localhost:5174/", starter);
    const callback = await get(await consent(consentUrl, "allow"), new Jar());
    expect(callback.headers.get("location")).toContain("error=state_mismatch");
  });

  it("does not sign in when consent is refused", async () => {
    const browser = new Jar();
    const consentUrl = await startGoogle("http://localhost:5174/", browser);
    const callback = await get(await consent(consentUrl, "deny"), browser);
    expect(callback.status).toBe(302);
    expect(callback.headers.get("location")).toContain("error");
    const session = await get(`${server.url}/api/auth/get-session`, browser);
    expect(await session.json()).toBeNull();
  });

  it("sends codes only back to the auth server's own callback", async () => {
    const consentUrl = new URL(await startGoogle("http://localhost:5174/", new Jar()));
    consentUrl.searchParams.set("redirect_uri", "https://evil.example/steal");
    expect((await fetch(consentUrl)).status).toBe(400);
  });
});

describe("desktop sign-in through the system browser", () => {
  it("hands a one-time code to the program, which exchanges it once for a session token", async () => {
    const { link, browser } = await desktopSignIn("/listen?x=1");
    expect(link.protocol).toBe("pylo:");
    expect(link.host + link.pathname).toBe("auth/callback");
    expect(link.searchParams.get("next")).toBe("/listen?x=1");
    const code = link.searchParams.get("code")!;
    expect(code.length).toBeGreaterThan(20);

    // The browser's session has served its purpose.
    const browserSession = await get(`${server.url}/api/auth/get-session`, browser);
    expect(await browserSession.json()).toBeNull();

    const first = await exchange(code);
    expect(first.status).toBe(200);
    const { token } = (await first.json()) as { token: string };
    const accounts = await rpc(server, "team/myAccounts", {}, { token });
    expect(accounts.status).toBe(200);
    expect(accounts.body.json[0].name).toBe("Greta Lange");

    expect((await exchange(code)).status).toBe(400);
  });

  it.each([
    ["a protocol-relative target", "//evil.example/x", "/"],
    ["a target with a scheme", "https://evil.example", "/"],
    ["a backslash target", "/\\evil.example", "/"],
    ["a plain path", "/netzwerk", "/netzwerk"],
  ])("keeps %s inside the web client", async (_name, next, expected) => {
    const { link } = await desktopSignIn(next);
    expect(link.searchParams.get("next")).toBe(expected);
  });

  it("sends a link without code when the browser has no session", async () => {
    const res = await fetch(`${server.url}/api/v1/desktop-auth/complete?next=%2F`, { redirect: "manual" });
    expect(res.status).toBe(302);
    const link = new URL(res.headers.get("location")!);
    expect(link.searchParams.has("code")).toBe(false);
  });

  it.each([
    ["an unknown code", async () => "unbekannt"],
    [
      "an expired code",
      async () => {
        const { link } = await desktopSignIn("/");
        server.db.prepare("UPDATE desktop_auth_code SET expires_at = ?").run(Date.now() - 1);
        return link.searchParams.get("code")!;
      },
    ],
  ])("refuses %s", async (_name, makeCode) => {
    const res = await exchange(await makeCode());
    expect(res.status).toBe(400);
    expect(((await res.json()) as { token?: string }).token).toBeUndefined();
  });

  it("refuses an exchange that is not JSON", async () => {
    const res = await fetch(`${server.url}/api/v1/desktop-auth/exchange`, { method: "POST", body: "code=abc" });
    expect(res.status).toBe(415);
  });

  it("keeps codes and tokens out of the database in clear and out of the log", async () => {
    const { link } = await desktopSignIn("/");
    const code = link.searchParams.get("code")!;
    const { token } = (await (await exchange(code)).json()) as { token: string };
    const stored = server.db.prepare("SELECT code_hash FROM desktop_auth_code").all() as { code_hash: string }[];
    expect(stored.some((r) => r.code_hash === code)).toBe(false);
    const log = logLines.join("\n");
    expect(logLines.length).toBeGreaterThan(0);
    expect(log).not.toContain(code);
    expect(log).not.toContain(token);
    expect(log).not.toContain("state=");
  });
});
