import { createHash, randomBytes, timingSafeEqual } from "node:crypto";
import type { IncomingMessage, ServerResponse } from "node:http";
import { CONNECTION_CALLBACK_PATH } from "./connection-consent";
import { decodePathPart, HttpError, escapeHtml, readForm, sendHtml, sendJson, sendRedirect } from "../http/http-util";

// A local stand-in for Google's consent step: an OAuth 2.0 authorization-code server with PKCE,
// so the Google sign-in and the connection of Google accounts run end to end (also in tests)
// without a real Google account.

export const GOOGLE_STANDIN_PATHS = {
  authorize: "/dev/google/authorize",
  consent: "/dev/google/consent",
  token: "/dev/google/token",
  userinfo: "/dev/google/userinfo",
} as const;

const CODE_LIFETIME_MS = 60_000;
const ACCESS_TOKEN_LIFETIME_MS = 10 * 60_000;

interface Grant {
  redirectUri: string;
  codeChallenge: string;
  email: string;
  name: string;
  scope: string;
  expiresAt: number;
}

/** What an authorization code is worth once redeemed. */
export interface GrantedProfile {
  email: string;
  name: string;
  scope: string;
}

interface Profile {
  email: string;
  name: string;
  expiresAt: number;
}

export interface GoogleStandin {
  clientId: string;
  clientSecret: string;
  authorizeUrl: string;
  handle(req: IncomingMessage, res: ServerResponse, url: URL): Promise<boolean>;
  /** Redeems a code inside the server, as the token endpoint would; none for a bad or used code. */
  redeem(code: string, redirectUri: string, codeVerifier: string): GrantedProfile | undefined;
}

const sha256 = (value: string) => createHash("sha256").update(value).digest();

function sameText(a: string, b: string): boolean {
  const x = sha256(a);
  const y = sha256(b);
  return timingSafeEqual(x, y);
}

export function createGoogleStandin(baseUrl: string): GoogleStandin {
  const clientId = "pylo-local-google";
  const clientSecret = randomBytes(24).toString("base64url");
  // Codes go only to the auth server's own callback and to the account-connection callback.
  const callbackPrefixes = [`${baseUrl}/api/auth/`, `${baseUrl}${CONNECTION_CALLBACK_PATH}/`];
  const grants = new Map<string, Grant>();
  const accessTokens = new Map<string, Profile>();

  const prune = () => {
    const now = Date.now();
    for (const [k, v] of grants) if (v.expiresAt < now) grants.delete(k);
    for (const [k, v] of accessTokens) if (v.expiresAt < now) accessTokens.delete(k);
  };

  // Only the auth server's own callback may receive codes: anything else would be an open redirect.
  const checkRequest = (params: URLSearchParams) => {
    if (params.get("client_id") !== clientId) throw new HttpError(400, "unknown client_id");
    const redirectUri = params.get("redirect_uri") ?? "";
    if (!callbackPrefixes.some((prefix) => redirectUri.startsWith(prefix))) {
      throw new HttpError(400, "redirect_uri is not allowed");
    }
    const challenge = params.get("code_challenge") ?? "";
    if (params.get("code_challenge_method") !== "S256" || !/^[A-Za-z0-9_-]{43}$/.test(challenge)) {
      throw new HttpError(400, "PKCE with S256 is required");
    }
    return { redirectUri, challenge, state: params.get("state") ?? "", scope: params.get("scope") ?? "" };
  };

  const consentPage = (params: URLSearchParams) => {
    const { redirectUri, challenge, state, scope } = checkRequest(params);
    const hint = params.get("login_hint") ?? "";
    const asked = scope.split(" ").filter((s) => s && !["openid", "email", "profile"].includes(s));
    const hidden = (name: string, value: string) => `<input type="hidden" name="${name}" value="${escapeHtml(value)}">`;
    return `<!doctype html>
<html lang="de"><head><meta charset="utf-8"><title>Google-Anmeldung (lokal)</title>
<style>body{font-family:system-ui,sans-serif;max-width:420px;margin:48px auto;padding:0 16px;color:#17181a}
label{display:block;margin:12px 0 4px}input[type=text],input[type=email]{width:100%;padding:8px;box-sizing:border-box}
button{margin:16px 8px 0 0;padding:8px 16px}p{color:#6b7076}</style></head>
<body><h1>Mit Google anmelden</h1>
<p>Lokale Anmeldung für die Entwicklung: es wird kein echtes Google-Konto verwendet.</p>
${asked.length > 0 ? `<p>Angefragter Zugriff: ${escapeHtml(asked.join(", "))}</p>` : ""}
<form method="post" action="${GOOGLE_STANDIN_PATHS.consent}">
${hidden("client_id", clientId)}${hidden("redirect_uri", redirectUri)}${hidden("state", state)}
${hidden("code_challenge", challenge)}${hidden("code_challenge_method", "S256")}${hidden("scope", scope)}
<label for="email">E-Mail</label><input id="email" name="email" type="email" required value="${escapeHtml(hint)}">
<label for="name">Name</label><input id="name" name="name" type="text" required>
<button type="submit" name="decision" value="allow">Zulassen</button>
<button type="submit" name="decision" value="deny" formnovalidate>Ablehnen</button>
</form></body></html>`;
  };

  const consent = async (req: IncomingMessage, res: ServerResponse) => {
    const form = await readForm(req);
    const { redirectUri, challenge, state, scope } = checkRequest(form);
    const target = new URL(redirectUri);
    if (state) target.searchParams.set("state", state);
    if (form.get("decision") !== "allow") {
      target.searchParams.set("error", "access_denied");
      return sendRedirect(res, target.toString());
    }
    const email = (form.get("email") ?? "").trim().toLowerCase();
    const name = (form.get("name") ?? "").trim();
    if (!/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(email) || !name) {
      throw new HttpError(400, "email and name are required");
    }
    prune();
    const code = randomBytes(24).toString("base64url");
    grants.set(code, {
      redirectUri,
      codeChallenge: challenge,
      email,
      name,
      scope,
      expiresAt: Date.now() + CODE_LIFETIME_MS,
    });
    target.searchParams.set("code", code);
    sendRedirect(res, target.toString());
  };

  const redeem = (code: string, redirectUri: string, verifier: string): GrantedProfile | undefined => {
    const grant = grants.get(code);
    grants.delete(code); // a code is good for one attempt only
    if (
      !grant ||
      grant.expiresAt < Date.now() ||
      grant.redirectUri !== redirectUri ||
      !sameText(sha256(verifier).toString("base64url"), grant.codeChallenge)
    ) {
      return undefined;
    }
    return { email: grant.email, name: grant.name, scope: grant.scope };
  };

  const token = async (req: IncomingMessage, res: ServerResponse) => {
    const form = await readForm(req);
    let id = form.get("client_id") ?? "";
    let secret = form.get("client_secret") ?? "";
    const basic = req.headers.authorization;
    if (basic?.toLowerCase().startsWith("basic ")) {
      const [u, p] = Buffer.from(basic.slice(6), "base64").toString("utf8").split(":");
      id = decodePathPart(u ?? "");
      secret = decodePathPart(p ?? "");
    }
    if (id !== clientId || !sameText(secret, clientSecret)) {
      return sendJson(res, 401, { error: "invalid_client" });
    }
    if (form.get("grant_type") !== "authorization_code") {
      return sendJson(res, 400, { error: "unsupported_grant_type" });
    }
    const grant = redeem(form.get("code") ?? "", form.get("redirect_uri") ?? "", form.get("code_verifier") ?? "");
    if (!grant) return sendJson(res, 400, { error: "invalid_grant" });
    const accessToken = randomBytes(24).toString("base64url");
    accessTokens.set(accessToken, {
      email: grant.email,
      name: grant.name,
      expiresAt: Date.now() + ACCESS_TOKEN_LIFETIME_MS,
    });
    sendJson(res, 200, {
      access_token: accessToken,
      token_type: "Bearer",
      expires_in: ACCESS_TOKEN_LIFETIME_MS / 1000,
      scope: grant.scope || "openid email profile",
    });
  };

  const userinfo = (req: IncomingMessage, res: ServerResponse) => {
    const auth = req.headers.authorization ?? "";
    const profile = auth.toLowerCase().startsWith("bearer ") ? accessTokens.get(auth.slice(7).trim()) : undefined;
    if (!profile || profile.expiresAt < Date.now()) return sendJson(res, 401, { error: "invalid_token" });
    // A stable subject per address, as a real provider would keep it.
    const sub = createHash("sha256").update(profile.email).digest("hex").slice(0, 21);
    sendJson(res, 200, { id: sub, sub, email: profile.email, name: profile.name, emailVerified: true });
  };

  return {
    clientId,
    clientSecret,
    authorizeUrl: baseUrl + GOOGLE_STANDIN_PATHS.authorize,
    redeem,
    async handle(req, res, url) {
      switch (url.pathname) {
        case GOOGLE_STANDIN_PATHS.authorize:
          if (req.method !== "GET") throw new HttpError(405, "Method Not Supported");
          sendHtml(res, 200, consentPage(url.searchParams));
          return true;
        case GOOGLE_STANDIN_PATHS.consent:
          if (req.method !== "POST") throw new HttpError(405, "Method Not Supported");
          await consent(req, res);
          return true;
        case GOOGLE_STANDIN_PATHS.token:
          if (req.method !== "POST") throw new HttpError(405, "Method Not Supported");
          await token(req, res);
          return true;
        case GOOGLE_STANDIN_PATHS.userinfo:
          userinfo(req, res);
          return true;
        default:
          return false;
      }
    },
  };
}
