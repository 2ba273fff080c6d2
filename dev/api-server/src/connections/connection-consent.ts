import { createHash, randomBytes, randomUUID } from "node:crypto";
import type { IncomingMessage, ServerResponse } from "node:http";
import type { Db } from "../db/db";
import type { GoogleStandin } from "./google-standin";
import { HttpError, escapeHtml, sendHtml, sendRedirect } from "../http/http-util";

// Connecting a Google account: the client asks for a consent address, the user decides on
// Google's page, and Google sends the browser back here; we store the account and send the user
// to the connected-accounts page with the outcome in `connect`.

export const CONNECTION_CALLBACK_PATH = "/api/v1/connections/google/callback";
const RETURN_PATH = "/settings/konten";
const CONSENT_LIFETIME_MS = 10 * 60_000;
// An expired consent is remembered a while longer, so its user still finds the way back.
const REMEMBER_MS = 60 * 60_000;

export type ClientKind = "desktop" | "web";
export type ConnectOutcome = "ok" | "denied" | "invalid-state" | "error";

export interface ConsentRequest {
  userId: string;
  purpose: "work" | "private";
  scopes: string[];
  teamVisible: boolean;
  targetAccountId: string | null;
  autoShareContacts: boolean;
  clientKind: ClientKind;
  /** The web page's origin, for a return to the browser build; none for the desktop program. */
  webOrigin: string | null;
}

interface PendingConsent extends ConsentRequest {
  codeVerifier: string;
  expiresAt: number;
  used: boolean;
}

// Per database, so that servers sharing one process (tests) keep their consents apart.
const pendingByDb = new WeakMap<Db, Map<string, PendingConsent>>();

function pendingOf(db: Db): Map<string, PendingConsent> {
  let map = pendingByDb.get(db);
  if (!map) {
    map = new Map();
    pendingByDb.set(db, map);
  }
  const now = Date.now();
  for (const [key, value] of map) if (value.expiresAt + REMEMBER_MS < now) map.delete(key);
  return map;
}

const stateKey = (state: string) => createHash("sha256").update(state).digest("hex");

/** Google's scope names for what the CRM asks for. */
const GOOGLE_SCOPES: Record<string, string> = {
  contacts: "https://www.googleapis.com/auth/contacts.readonly",
  calendar: "https://www.googleapis.com/auth/calendar.readonly",
  gmail: "https://www.googleapis.com/auth/gmail.readonly",
};

const callbackUrl = (baseUrl: string, kind: ClientKind) => `${baseUrl}${CONNECTION_CALLBACK_PATH}/${kind}`;

/** Remembers the request and answers the consent page's address. */
export function startConsent(db: Db, standin: GoogleStandin, baseUrl: string, request: ConsentRequest): string {
  const state = randomBytes(32).toString("base64url");
  const codeVerifier = randomBytes(32).toString("base64url");
  pendingOf(db).set(stateKey(state), {
    ...request,
    codeVerifier,
    expiresAt: Date.now() + CONSENT_LIFETIME_MS,
    used: false,
  });
  const url = new URL(standin.authorizeUrl);
  url.searchParams.set("client_id", standin.clientId);
  url.searchParams.set("redirect_uri", callbackUrl(baseUrl, request.clientKind));
  url.searchParams.set("response_type", "code");
  url.searchParams.set(
    "scope",
    ["openid", "email", "profile", ...request.scopes.map((s) => GOOGLE_SCOPES[s] ?? s)].join(" "),
  );
  url.searchParams.set("access_type", "offline");
  url.searchParams.set("include_granted_scopes", "true");
  url.searchParams.set("state", state);
  url.searchParams.set("code_challenge", createHash("sha256").update(codeVerifier).digest("base64url"));
  url.searchParams.set("code_challenge_method", "S256");
  return url.toString();
}

function returnAddress(pending: Pick<ConsentRequest, "clientKind" | "webOrigin">, outcome: ConnectOutcome): string {
  const query = `connect=${outcome}`;
  // The desktop program gets the user back through its own link scheme: host and path are the route.
  if (pending.clientKind === "desktop" || !pending.webOrigin) return `pylo:/${RETURN_PATH}?${query}`;
  return `${pending.webOrigin}${RETURN_PATH}?${query}`;
}

/** Stores the Google account of a granted consent: one row per user and address, scopes added up. */
function storeAccount(db: Db, pending: PendingConsent, email: string): void {
  db.transaction(() => {
    const existing = db
      .prepare(
        `SELECT id, scopes_json FROM connected_account
         WHERE user_id = ? AND provider = 'google' AND lower(email) = lower(?)
         ORDER BY connected_at LIMIT 1`,
      )
      .get(pending.userId, email) as { id: string; scopes_json: string } | undefined;
    // A team chosen when the consent began may have been left since; then the contacts stay private.
    const stillMember =
      pending.targetAccountId !== null &&
      db
        .prepare("SELECT 1 FROM account_member WHERE account_id = ? AND user_id = ?")
        .get(pending.targetAccountId, pending.userId) !== undefined;
    const target = stillMember ? pending.targetAccountId : null;
    const autoShare = target !== null && pending.autoShareContacts ? 1 : 0;
    const now = Date.now();
    if (!existing) {
      db.prepare(
        `INSERT INTO connected_account (id, user_id, provider, email, purpose, team_visible, target_account_id,
           auto_share_contacts, scopes_json, status, connected_at)
         VALUES (?, ?, 'google', ?, ?, ?, ?, ?, ?, 'active', ?)`,
      ).run(
        randomUUID(),
        pending.userId,
        email,
        pending.purpose,
        pending.teamVisible ? 1 : 0,
        target,
        autoShare,
        JSON.stringify(pending.scopes),
        now,
      );
      return;
    }
    const had = JSON.parse(existing.scopes_json) as string[];
    const scopes = [...new Set([...had, ...pending.scopes])];
    // Only the contacts consent carries the team settings; a further permission keeps them.
    if (pending.scopes.includes("contacts")) {
      db.prepare(
        `UPDATE connected_account SET status = 'active', scopes_json = ?, purpose = ?, team_visible = ?,
           target_account_id = ?, auto_share_contacts = ? WHERE id = ?`,
      ).run(JSON.stringify(scopes), pending.purpose, pending.teamVisible ? 1 : 0, target, autoShare, existing.id);
    } else {
      db.prepare("UPDATE connected_account SET status = 'active', scopes_json = ? WHERE id = ?").run(
        JSON.stringify(scopes),
        existing.id,
      );
    }
  })();
}

function finish(
  db: Db,
  standin: GoogleStandin | undefined,
  baseUrl: string,
  kind: ClientKind,
  pending: PendingConsent,
  url: URL,
): ConnectOutcome {
  if (pending.used || pending.expiresAt < Date.now() || pending.clientKind !== kind) return "invalid-state";
  pending.used = true;
  const error = url.searchParams.get("error");
  if (error === "access_denied") return "denied";
  const code = url.searchParams.get("code");
  if (error || !code || !standin) return "error";
  const granted = standin.redeem(code, callbackUrl(baseUrl, kind), pending.codeVerifier);
  if (!granted) return "error";
  storeAccount(db, pending, granted.email);
  return "ok";
}

export function handleConnectionCallback(
  db: Db,
  standin: GoogleStandin | undefined,
  baseUrl: string,
  log: (line: string) => void,
  req: IncomingMessage,
  res: ServerResponse,
  url: URL,
): boolean {
  const prefix = `${CONNECTION_CALLBACK_PATH}/`;
  if (!url.pathname.startsWith(prefix)) return false;
  const kind = url.pathname.slice(prefix.length);
  if (kind !== "desktop" && kind !== "web") throw new HttpError(404, "Not Found");
  if (req.method !== "GET") throw new HttpError(405, "Method Not Supported");

  const state = url.searchParams.get("state") ?? "";
  const pending = state ? pendingOf(db).get(stateKey(state)) : undefined;
  if (!pending) {
    if (kind === "desktop") {
      sendRedirect(res, returnAddress({ clientKind: "desktop", webOrigin: null }, "invalid-state"));
      return true;
    }
    // Without a known consent there is no trustworthy page to return to in a browser.
    sendHtml(
      res,
      400,
      `<!doctype html><html lang="de"><head><meta charset="utf-8"><title>Pylo</title></head>
<body><p>${escapeHtml("Sitzung abgelaufen — bitte erneut versuchen.")}</p></body></html>`,
    );
    return true;
  }
  let outcome: ConnectOutcome;
  try {
    outcome = finish(db, standin, baseUrl, kind, pending, url);
  } catch (error) {
    log(`google connection failed: ${error instanceof Error ? error.message : String(error)}`);
    outcome = "error";
  }
  sendRedirect(res, returnAddress(pending, outcome));
  return true;
}
