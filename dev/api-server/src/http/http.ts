import type { IncomingMessage, ServerResponse } from "node:http";
import { onError } from "@orpc/server";
import { BodyLimitPlugin, RPCHandler } from "@orpc/server/node";
import { RPC_BODY_LIMIT_BYTES } from "@pylo/contract";
import { handleAgentReport } from "../connections/agent-reports";
import { handleConnectionCallback } from "../connections/connection-consent";
import { AUTH_BASE_PATH, desktopFlow, requestSession, type Auth } from "./auth";
import { handleAuthRequest } from "./auth-route";
import type { ServerConfig } from "./config";
import type { Db } from "../db/db";
import { composedInput } from "../db/text-form";
import { statement } from "../db/statements";
import { DESKTOP_AUTH_PATHS, handleDesktopAuth, toHeaders } from "./desktop-auth";
import type { GoogleStandin } from "../connections/google-standin";
import {
  escapeControl,
  HttpError,
  loggedPath,
  readBody,
  readCookie,
  refuseBody,
  sendJson,
  sendRedirect,
} from "./http-util";
import { handleLinkedInPhoto, PHOTO_PREFIX } from "../linkedin/linkedin-photos";
import type { Reads } from "../reads/read-pool";
import type { Writes } from "../writes/write-thread";
import { router } from "../router";
import { faultLogger, READ_PROCEDURES } from "../reads/rpc-reads";
import { handleMessageBatch } from "../whatsapp/whatsapp-store";
import { webClientFiles } from "./web-client";

export const RPC_PREFIX = "/api/v1/rpc";
export const HEALTH_PATH = "/api/v1/health";

export interface AppParts {
  config: ServerConfig;
  db: Db;
  auth: Auth;
  reads: Reads;
  writes: Writes;
  googleStandin?: GoogleStandin;
  log: (line: string) => void;
}

const STANDIN_CALLBACK = `${AUTH_BASE_PATH}/oauth2/callback/`;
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
 * so its flows, recognisable by their callback address, are exempt: they are told apart here.
 */
function callbackFlow(db: Db, config: ServerConfig, req: IncomingMessage, url: URL): "desktop" | "browser" | "forged" {
  const state = url.searchParams.get("state");
  if (!state) return "browser"; // the auth server refuses it itself
  const row = db.prepare("SELECT value FROM auth_verification WHERE identifier = ?").get(`auth-state:${state}`) as
    { value: string } | undefined;
  if (!row) return "browser";
  let callbackURL = "";
  try {
    callbackURL = String((JSON.parse(row.value) as { callbackURL?: unknown }).callbackURL ?? "");
  } catch {
    return "forged";
  }
  if (callbackURL.startsWith(config.baseUrl + DESKTOP_AUTH_PATHS.complete)) return "desktop";
  const cookie = readCookie(req, "better-auth.state");
  return cookie && cookie.slice(0, cookie.lastIndexOf(".")) === state ? "browser" : "forged";
}

/** Calls of the read procedures carry a few filters; larger bodies take the usual way. */
const READ_CALL_BODY_BYTES = 64 * 1024;

const isJson = (req: IncomingMessage) => /^application\/json\s*(;|$)/i.test(req.headers["content-type"] ?? "");

/**
 * The session cookie is sent by the browser with any request, also one another site makes it
 * send; so a call authorised by it alone must come from an admitted origin, with a JSON body (which
 * a plain form cannot send). Calls with the bearer token carry their proof themselves.
 */
function checkCookieCall(req: IncomingMessage, allowed: string[]): void {
  if (/^bearer\s/i.test(req.headers.authorization ?? "") || !req.headers.cookie) return;
  const origin = req.headers.origin;
  if (!origin || !allowed.includes(origin)) {
    throw new HttpError(403, "Anfragen mit dem Sitzungs-Cookie nur von der Pylo-App.");
  }
  if (!isJson(req)) throw new HttpError(415, "Content-Type must be application/json");
}

export function createRequestHandler(parts: AppParts) {
  const { config, db, auth, reads, writes, googleStandin, log } = parts;
  const webClient = webClientFiles(config.webClientDir);
  const rpc = new RPCHandler(router, {
    plugins: [new BodyLimitPlugin({ maxBodySize: RPC_BODY_LIMIT_BYTES })],
    interceptors: [onError(faultLogger(log))],
    // Every procedure gets its input in one Unicode form (text-form.ts).
    clientInterceptors: [({ next, ...options }) => next({ ...options, input: composedInput(options.input) })],
  });

  /**
   * Hands a read procedure's call to a reader thread once the caller's session is found; the
   * thread answers it as the handler above would. Calls it cannot take whole (no session, a body
   * not plainly small JSON) go the usual way, which answers them as before.
   */
  const answerInReader = async (req: IncomingMessage, res: ServerResponse, path: string): Promise<boolean> => {
    const length = Number(req.headers["content-length"]);
    if (!reads.answer || !READ_PROCEDURES.has(path) || req.method !== "POST" || !isJson(req)) return false;
    if (!(length <= READ_CALL_BODY_BYTES)) return false;
    const session = await requestSession(auth, db, toHeaders(req));
    if (!session) return false;
    const body = await readBody(req, READ_CALL_BODY_BYTES);
    const answer = await reads.answer({ path, headers: req.headers, body, userId: session.user.id });
    res.writeHead(answer.status, answer.headers);
    res.end(answer.body);
    return true;
  };

  const route = async (req: IncomingMessage, res: ServerResponse, url: URL) => {
    const { pathname } = url;
    if (pathname === HEALTH_PATH) {
      if (req.method !== "GET" && req.method !== "HEAD") throw new HttpError(405, "Method Not Supported");
      try {
        statement(db, "SELECT 1").get();
      } catch {
        return sendJson(res, 503, { status: "unavailable" });
      }
      return sendJson(res, 200, { status: "ok" });
    }
    if (pathname === RPC_PREFIX || pathname.startsWith(RPC_PREFIX + "/")) {
      checkCookieCall(req, config.allowedOrigins);
      // Refused here: the RPC handler's own limit closes the connection under a client still sending.
      if (Number(req.headers["content-length"]) > RPC_BODY_LIMIT_BYTES) {
        refuseBody(req);
        return sendJson(res, 413, {
          json: { defined: false, code: "PAYLOAD_TOO_LARGE", status: 413, message: "Payload Too Large" },
        });
      }
      if (await answerInReader(req, res, pathname.slice(RPC_PREFIX.length + 1))) return;
      const { matched } = await rpc.handle(req, res, {
        prefix: RPC_PREFIX,
        context: { db, auth, reads, writes, headers: toHeaders(req), googleStandin },
      });
      if (!matched) {
        sendJson(res, 404, {
          json: { defined: false, code: "NOT_FOUND", status: 404, message: "Not Found" },
        });
      }
      return;
    }
    // Everything else may write on the main thread's connection: it waits for a long write first.
    await writes.idle();
    if (pathname === AUTH_BASE_PATH || pathname.startsWith(AUTH_BASE_PATH + "/")) {
      const google = pathname.startsWith(`${AUTH_BASE_PATH}/callback/`);
      const flow = google || pathname.startsWith(STANDIN_CALLBACK) ? callbackFlow(db, config, req, url) : "browser";
      // The local consent stand-in's browser flow has never needed the state cookie and still does not.
      if (flow === "forged" && google) {
        return sendRedirect(res, `${config.baseUrl}${AUTH_BASE_PATH}/error?error=state_mismatch`);
      }
      if (flow === "desktop") return desktopFlow.run(true, () => handleAuthRequest(auth, req, res, url));
      return handleAuthRequest(auth, req, res, url);
    }
    if (await handleDesktopAuth(db, auth, req, res, url)) return;
    if (await handleAgentReport(db, req, res, url)) return;
    if (await handleMessageBatch(db, writes, req, res, url)) return;
    if (handleConnectionCallback(db, googleStandin, config.baseUrl, log, req, res, url)) return;
    if (await handleLinkedInPhoto(db, req, res, url)) return;
    if (googleStandin && (await googleStandin.handle(req, res, url))) return;
    if (await webClient(req, res, url)) return;
    throw new HttpError(404, "Not Found");
  };

  return async (req: IncomingMessage, res: ServerResponse) => {
    const started = performance.now();
    // Only the path is ever logged: queries and headers may carry codes and tokens.
    let pathname = "?";
    if (config.logRequests) {
      res.once("finish", () => {
        log(
          `${req.method} ${loggedPath(pathname, [PHOTO_PREFIX])} ${res.statusCode} ${Math.round(performance.now() - started)}ms`,
        );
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
        const cause = escapeControl(error instanceof Error ? error.message : String(error));
        log(`error in ${req.method} ${loggedPath(pathname, [PHOTO_PREFIX])}: ${cause}`);
        sendJson(res, 500, { message: "Internal Server Error" });
      }
    }
  };
}
