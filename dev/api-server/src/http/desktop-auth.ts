import { createHash, randomBytes } from "node:crypto";
import type { IncomingMessage, ServerResponse } from "node:http";
import { DesktopExchangeInput, type DesktopExchangeResult } from "@pylo/contract";
import { desktopFlowMark, type Auth } from "./auth";
import type { Db } from "../db/db";
import { HttpError, readJson, safeNext, sendJson, sendRedirect } from "./http-util";

export const DESKTOP_AUTH_PATHS = {
  complete: "/api/v1/desktop-auth/complete",
  exchange: "/api/v1/desktop-auth/exchange",
} as const;

export const DESKTOP_CODE_LIFETIME_MS = 2 * 60_000;

const hashCode = (code: string) => createHash("sha256").update(code).digest("hex");

export function toHeaders(req: IncomingMessage): Headers {
  const headers = new Headers();
  for (const [name, value] of Object.entries(req.headers)) {
    if (value === undefined) continue;
    if (Array.isArray(value)) for (const v of value) headers.append(name, v);
    else headers.set(name, value);
  }
  return headers;
}

function callbackLink(params: Record<string, string>): string {
  return `pylo://auth/callback?${new URLSearchParams(params).toString()}`;
}

/**
 * The browser arrives here after the Google sign-in with the auth server's session cookie. The
 * program gets a one-time code through a pylo: link; the browser's session has done its job and
 * is ended, so no second long-lived credential is left behind in the browser. Only a session made
 * by a desktop sign-in is traded: another site sending the browser here must not end the web
 * client's own session.
 */
async function complete(db: Db, auth: Auth, req: IncomingMessage, res: ServerResponse, url: URL) {
  const next = safeNext(url.searchParams.get("next"));
  const headers = toHeaders(req);
  const session = await auth.api.getSession({ headers });
  const mark = session ? desktopFlowMark(session.session.token) : "";
  const fromDesktopFlow = db.prepare("DELETE FROM auth_verification WHERE identifier = ? RETURNING id").get(mark);
  if (!session || !fromDesktopFlow) {
    // Without a code the program shows its sign-in failure notice.
    return sendRedirect(res, callbackLink({ next }));
  }
  const code = randomBytes(32).toString("base64url");
  const now = Date.now();
  db.prepare("DELETE FROM desktop_auth_code WHERE expires_at < ?").run(now);
  db.prepare("INSERT INTO desktop_auth_code (code_hash, user_id, created_at, expires_at) VALUES (?, ?, ?, ?)").run(
    hashCode(code),
    session.user.id,
    now,
    now + DESKTOP_CODE_LIFETIME_MS,
  );
  const ctx = await auth.$context;
  await ctx.internalAdapter.deleteSession(session.session.token);
  sendRedirect(res, callbackLink({ code, next }));
}

async function exchange(db: Db, auth: Auth, req: IncomingMessage, res: ServerResponse) {
  const input = DesktopExchangeInput.safeParse(await readJson(req));
  if (!input.success) throw new HttpError(400, "code is required");
  const { code } = input.data;
  const now = Date.now();
  // Marking the code used in the same statement that checks it makes the exchange happen once.
  const row = db
    .prepare(
      `UPDATE desktop_auth_code SET used_at = ?
       WHERE code_hash = ? AND used_at IS NULL AND expires_at > ?
       RETURNING user_id`,
    )
    .get(now, hashCode(code), now) as { user_id: string } | undefined;
  if (!row) throw new HttpError(400, "Der Anmeldecode ist ungültig, abgelaufen oder schon verwendet.");
  const ctx = await auth.$context;
  const session = await ctx.internalAdapter.createSession(row.user_id);
  if (!session) throw new HttpError(500, "Sitzung konnte nicht angelegt werden.");
  sendJson(res, 200, { token: session.token } satisfies DesktopExchangeResult);
}

export async function handleDesktopAuth(
  db: Db,
  auth: Auth,
  req: IncomingMessage,
  res: ServerResponse,
  url: URL,
): Promise<boolean> {
  if (url.pathname === DESKTOP_AUTH_PATHS.complete) {
    if (req.method !== "GET") throw new HttpError(405, "Method Not Supported");
    await complete(db, auth, req, res, url);
    return true;
  }
  if (url.pathname === DESKTOP_AUTH_PATHS.exchange) {
    if (req.method !== "POST") throw new HttpError(405, "Method Not Supported");
    await exchange(db, auth, req, res);
    return true;
  }
  return false;
}
