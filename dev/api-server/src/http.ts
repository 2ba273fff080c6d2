import type { IncomingMessage, ServerResponse } from "node:http";
import { BodyLimitPlugin, RPCHandler } from "@orpc/server/node";
import { toNodeHandler } from "better-auth/node";
import { handleAgentReport } from "./agent-reports";
import { handleConnectionCallback } from "./connection-consent";
import { AUTH_BASE_PATH, type Auth } from "./auth";
import type { ServerConfig } from "./config";
import type { Db } from "./db";
import { DESKTOP_AUTH_PATHS, handleDesktopAuth, toHeaders } from "./desktop-auth";
import type { GoogleStandin } from "./google-standin";
import { HttpError, readCookie, sendJson, sendRedirect } from "./http-util";
import { handleLinkedInPhoto } from "./linkedin-photos";
import { router } from "./rpc";

export const RPC_PREFIX = "/api/v1/rpc";
export const HEALTH_PATH = "/api/v1/health";

export interface AppParts {
  config: ServerConfig;
  db: Db;
  auth: Auth;
  googleStandin?: GoogleStandin;
  log: (line: string) => void;
}

const ALLOWED_HEADERS = "authorization, content-type, x-pylo-account";

function applyCors(req: IncomingMessage, res: ServerResponse, allowed: string[]): boolean {
  const origin = req.headers.origin;
  res.setHeader("vary", "Origin");
  if (!origin || !allowed.includes(origin)) return false;
  res.setHeader("access-control-allow-origin", origin);
  res.setHeader("access-control-allow-credentials", "true");
  res.setHeader("access-control-expose-headers", "set-auth-token");
  return true;
}

/**
 * The Google callback of a browser sign-in must come from the browser that started it (the state
 * cookie proves that). The desktop sign-in starts inside the program and ends in the system browser,
 * so its flows, recognisable by their callback address, are exempt.
 */
function stateCookieMatches(db: Db, config: ServerConfig, req: IncomingMessage, url: URL): boolean {
  const state = url.searchParams.get("state");
  if (!state) return true; // the auth server refuses it itself
  const row = db.prepare("SELECT value FROM auth_verification WHERE identifier = ?").get(`auth-state:${state}`) as
    { value: string } | undefined;
  if (!row) return true;
  let callbackURL = "";
  try {
    callbackURL = String((JSON.parse(row.value) as { callbackURL?: unknown }).callbackURL ?? "");
  } catch {
    return false;
  }
  if (callbackURL.startsWith(config.baseUrl + DESKTOP_AUTH_PATHS.complete)) return true;
  const cookie = readCookie(req, "better-auth.state");
  if (!cookie) return false;
  return cookie.slice(0, cookie.lastIndexOf(".")) === state;
}

export function createRequestHandler(parts: AppParts) {
  const { config, db, auth, googleStandin, log } = parts;
  const rpc = new RPCHandler(router, { plugins: [new BodyLimitPlugin({ maxBodySize: 16 * 1024 * 1024 })] });
  const authHandler = toNodeHandler(auth);

  const route = async (req: IncomingMessage, res: ServerResponse, url: URL) => {
    const { pathname } = url;
    if (pathname === HEALTH_PATH) {
      if (req.method !== "GET" && req.method !== "HEAD") throw new HttpError(405, "Method Not Supported");
      try {
        db.prepare("SELECT 1").get();
      } catch {
        return sendJson(res, 503, { status: "unavailable" });
      }
      return sendJson(res, 200, { status: "ok" });
    }
    if (pathname === RPC_PREFIX || pathname.startsWith(RPC_PREFIX + "/")) {
      const { matched } = await rpc.handle(req, res, {
        prefix: RPC_PREFIX,
        context: { db, auth, headers: toHeaders(req), googleStandin },
      });
      if (!matched) {
        sendJson(res, 404, {
          json: { defined: false, code: "NOT_FOUND", status: 404, message: "Not Found" },
        });
      }
      return;
    }
    if (pathname === AUTH_BASE_PATH || pathname.startsWith(AUTH_BASE_PATH + "/")) {
      if (pathname.startsWith(`${AUTH_BASE_PATH}/callback/`) && !stateCookieMatches(db, config, req, url)) {
        return sendRedirect(res, `${config.baseUrl}${AUTH_BASE_PATH}/error?error=state_mismatch`);
      }
      return authHandler(req, res);
    }
    if (await handleDesktopAuth(db, auth, req, res, url)) return;
    if (await handleAgentReport(db, req, res, url)) return;
    if (handleConnectionCallback(db, googleStandin, config.baseUrl, log, req, res, url)) return;
    if (await handleLinkedInPhoto(db, req, res, url)) return;
    if (googleStandin && (await googleStandin.handle(req, res, url))) return;
    throw new HttpError(404, "Not Found");
  };

  return async (req: IncomingMessage, res: ServerResponse) => {
    const started = performance.now();
    // Only the path is ever logged: queries and headers may carry codes and tokens.
    let pathname = "?";
    if (config.logRequests) {
      res.once("finish", () => {
        log(`${req.method} ${pathname} ${res.statusCode} ${Math.round(performance.now() - started)}ms`);
      });
    }
    try {
      const url = new URL(req.url ?? "/", config.baseUrl);
      pathname = url.pathname;
      const corsAllowed = applyCors(req, res, config.allowedOrigins);
      if (req.method === "OPTIONS") {
        if (corsAllowed) {
          res.setHeader("access-control-allow-methods", "GET, POST, OPTIONS");
          res.setHeader("access-control-allow-headers", ALLOWED_HEADERS);
          res.setHeader("access-control-max-age", "600");
        }
        res.writeHead(204);
        res.end();
        return;
      }
      await route(req, res, url);
    } catch (error) {
      if (res.headersSent) {
        res.destroy();
      } else if (error instanceof HttpError) {
        sendJson(res, error.status, { message: error.message });
      } else {
        log(`error in ${req.method} ${pathname}: ${error instanceof Error ? error.message : String(error)}`);
        sendJson(res, 500, { message: "Internal Server Error" });
      }
    }
  };
}
