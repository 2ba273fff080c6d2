import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { randomBytes, randomUUID } from "node:crypto";
import { expect } from "vitest";
import type { ServerConfig } from "../src/http/config";
import { startServer, type RunningServer } from "../src/http/server";
import type { Db } from "../src/db/db";
import { DEMO_TEAM_NAME, DEMO_USERS, seed } from "../src/seed/seed";

export interface TestServer extends RunningServer {
  dir: string;
  stop(): Promise<void>;
}

/** A real server on a free loopback port with its own SQLite file in a temporary directory. */
export async function startTestServer(
  opts: {
    logTo?: string[];
    signInLimit?: ServerConfig["signInLimit"];
    readers?: number;
    writer?: boolean;
    webClientDir?: string;
  } = {},
): Promise<TestServer> {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pylo-api-"));
  const server = await startServer(
    {
      port: 0,
      baseUrl: "",
      dbPath: path.join(dir, "pylo.sqlite"),
      allowedOrigins: ["pylo-app://localhost", "http://localhost:5174", "http://localhost:5175"],
      logRequests: opts.logTo !== undefined,
      // Files sign many users up from one address; the limits have a test of their own.
      signInLimit: opts.signInLimit ?? { windowSeconds: 300, perAddress: 10_000, perAccount: 10_000 },
      // Heavy reads run on the server's own connection unless a file asks for reader threads: a
      // thread takes about a second of CPU to load, and every file starts servers of its own.
      readers: opts.readers ?? 0,
      // Long writes likewise, unless a file asks for the writer thread.
      writer: opts.writer ?? false,
      webClientDir: opts.webClientDir,
    },
    (line) => opts.logTo?.push(line),
  );
  return {
    ...server,
    dir,
    stop: async () => {
      await server.close();
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

export interface Rpc {
  status: number;
  headers: Headers;
  body: any;
}

export async function rpc(
  server: RunningServer,
  procedure: string,
  body: unknown,
  init: { token?: string; headers?: Record<string, string> } = {},
): Promise<Rpc> {
  const res = await fetch(`${server.url}/api/v1/rpc/${procedure}`, {
    method: "POST",
    headers: {
      "content-type": "application/json",
      ...(init.token ? { authorization: `Bearer ${init.token}` } : {}),
      ...init.headers,
    },
    body: typeof body === "string" ? body : JSON.stringify(body),
  });
  const text = await res.text();
  return { status: res.status, headers: res.headers, body: text ? JSON.parse(text) : undefined };
}

let counter = 0;

/** Signs a new user up by e-mail and returns the bearer token the server handed out. */
export async function signUp(server: RunningServer, name = "Test Nutzerin") {
  const email = `user${++counter}-${randomBytes(3).toString("hex")}@test.example`;
  const password = "richtig-geheim-1";
  const res = await fetch(`${server.url}/api/auth/sign-up/email`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ name, email, password }),
  });
  if (res.status !== 200) throw new Error(`sign-up failed: ${res.status} ${await res.text()}`);
  const token = res.headers.get("set-auth-token");
  if (!token) throw new Error("no set-auth-token on sign-up");
  const body = (await res.json()) as { user: { id: string } };
  return { email, password, token, userId: body.user.id };
}

const unescapeHtml = (text: string) =>
  text
    .replaceAll("&lt;", "<")
    .replaceAll("&gt;", ">")
    .replaceAll("&quot;", '"')
    .replaceAll("&#39;", "'")
    .replaceAll("&amp;", "&");

/**
 * Plays the person on the Google consent stand-in: opens the page, fills it in and presses a
 * button, as a browser would. Answers the callback address it redirects to.
 */
export async function answerConsent(
  server: RunningServer,
  consentUrl: string | URL,
  decision: "allow" | "deny",
  person: { email: string; name: string },
): Promise<string> {
  const page = await fetch(consentUrl);
  expect(page.status).toBe(200);
  const html = await page.text();
  const form = new URLSearchParams();
  for (const m of html.matchAll(/<input type="hidden" name="([^"]+)" value="([^"]*)">/g)) {
    form.set(m[1]!, unescapeHtml(m[2]!));
  }
  form.set("email", person.email);
  form.set("name", person.name);
  form.set("decision", decision);
  const action = unescapeHtml(html.match(/<form method="post" action="([^"]+)"/)![1]!);
  const res = await fetch(new URL(action, server.url), {
    method: "POST",
    headers: { "content-type": "application/x-www-form-urlencoded" },
    body: form,
    redirect: "manual",
  });
  expect(res.status).toBe(302);
  return res.headers.get("location")!;
}

export const DEMO_PASSWORD = "demo-passwort-1";

export interface SeededServer {
  server: TestServer;
  /** Bearer tokens of the two demo users. */
  tokens: { anna: string; jonas: string };
  /** The demo team both belong to. */
  teamId: string;
}

/** A test server holding the demo data, with both demo users signed in. */
export async function startSeededServer(opts: Parameters<typeof startTestServer>[0] = {}): Promise<SeededServer> {
  const server = await startTestServer(opts);
  await seed(server.db, server.auth, DEMO_PASSWORD);
  const signIn = async (email: string) => {
    const res = await fetch(`${server.url}/api/auth/sign-in/email`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ email, password: DEMO_PASSWORD }),
    });
    if (res.status !== 200) throw new Error(`sign-in failed: ${res.status} ${await res.text()}`);
    return res.headers.get("set-auth-token")!;
  };
  const [anna, jonas] = await Promise.all([signIn(DEMO_USERS[0]!.email), signIn(DEMO_USERS[1]!.email)]);
  const team = server.db.prepare("SELECT id FROM account WHERE name = ?").get(DEMO_TEAM_NAME) as { id: string };
  return { server, tokens: { anna, jonas }, teamId: team.id };
}

export type DemoUser = keyof SeededServer["tokens"];

/**
 * Calls as either demo user of the seeded server the calling file started; `seeded` is read at each
 * call, so the server may start in a `beforeAll` after this runs.
 */
export function demoCalls(seeded: () => Pick<SeededServer, "server" | "tokens">) {
  const call = (who: DemoUser, procedure: string, input: unknown) => {
    const { server, tokens } = seeded();
    return rpc(server, procedure, { json: input }, { token: tokens[who] });
  };
  /** The answer of a call that must succeed. */
  async function ok(who: DemoUser, procedure: string, input: unknown) {
    const res = await call(who, procedure, input);
    expect(res.status, `${procedure} ${JSON.stringify(res.body)}`).toBe(200);
    return res.body.json;
  }
  return { call, ok };
}

/** The personal account of a user. */
export function personalAccountOf(db: Db, userId: string): string {
  return (
    db
      .prepare(
        "SELECT a.id FROM account a JOIN account_member m ON m.account_id = a.id WHERE m.user_id = ? AND a.kind = 'personal'",
      )
      .get(userId) as { id: string }
  ).id;
}

export function createTeam(db: Db, name: string, ownerId: string): string {
  const id = randomUUID();
  db.prepare("INSERT INTO account (id, name, kind, created_by, created_at) VALUES (?, ?, 'team', ?, ?)").run(
    id,
    name,
    ownerId,
    Date.now(),
  );
  db.prepare("INSERT INTO account_member (account_id, user_id, role, joined_at) VALUES (?, ?, 'owner', ?)").run(
    id,
    ownerId,
    Date.now(),
  );
  return id;
}

export function createInvitation(
  db: Db,
  accountId: string,
  createdBy: string,
  opts: { expiresInMs?: number; used?: boolean; revoked?: boolean; role?: "owner" | "member" } = {},
): string {
  const token = randomBytes(18).toString("base64url");
  const now = Date.now();
  db.prepare(
    `INSERT INTO invitation (id, account_id, token, email, role, created_by, created_at, expires_at, used_at, revoked_at)
     VALUES (?, ?, ?, NULL, ?, ?, ?, ?, ?, ?)`,
  ).run(
    randomUUID(),
    accountId,
    token,
    opts.role ?? "member",
    createdBy,
    now,
    now + (opts.expiresInMs ?? 7 * 86_400_000),
    opts.used ? now : null,
    opts.revoked ? now : null,
  );
  return token;
}

export type { Router } from "../src/router";
export { openDatabase, type Db } from "../src/db/db";

export interface CardContact {
  email?: string;
  phone?: string;
  /** A team account the card is shared into, by `sharedBy`. */
  shareInto?: string;
  sharedBy?: string;
}

/** A person card written straight into the database: at home in `home`, with an address, a number, a share. */
export function insertCard(db: Db, home: string, name: string, contact: CardContact = {}): string {
  const id = randomUUID();
  const now = Date.now();
  db.prepare(
    "INSERT INTO person (id, home_account_id, display_name, origin, created_at, updated_at) VALUES (?, ?, ?, 'manual', ?, ?)",
  ).run(id, home, name, now, now);
  if (contact.email) {
    db.prepare("INSERT INTO person_email (id, person_id, email, is_primary) VALUES (?, ?, ?, 1)").run(
      randomUUID(),
      id,
      contact.email,
    );
  }
  if (contact.phone) {
    db.prepare("INSERT INTO person_phone (id, person_id, phone) VALUES (?, ?, ?)").run(randomUUID(), id, contact.phone);
  }
  if (contact.shareInto) {
    db.prepare(
      "INSERT INTO record_share (subject_type, subject_id, account_id, shared_by, shared_at) VALUES ('person', ?, ?, ?, ?)",
    ).run(id, contact.shareInto, contact.sharedBy ?? "x", now);
  }
  return id;
}
