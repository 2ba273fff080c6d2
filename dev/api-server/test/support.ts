import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { randomBytes, randomUUID } from "node:crypto";
import { startServer, type RunningServer } from "../src/server";
import type { Db } from "../src/db";

export interface TestServer extends RunningServer {
  dir: string;
  stop(): Promise<void>;
}

/** A real server on a free loopback port with its own SQLite file in a temporary directory. */
export async function startTestServer(opts: { logTo?: string[] } = {}): Promise<TestServer> {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pylo-api-"));
  const server = await startServer(
    {
      port: 0,
      baseUrl: "",
      dbPath: path.join(dir, "pylo.sqlite"),
      allowedOrigins: ["pylo-app://localhost", "http://localhost:5174", "http://localhost:5175"],
      logRequests: opts.logTo !== undefined,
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
