import { AsyncLocalStorage } from "node:async_hooks";
import { createHash, randomUUID } from "node:crypto";
import { formatWithOptions } from "node:util";
import { betterAuth, type BetterAuthOptions } from "better-auth";
import { APIError, createAuthMiddleware } from "better-auth/api";
import { hashPassword, verifyPassword } from "better-auth/crypto";
import { getMigrations } from "better-auth/db/migration";
import { bearer } from "better-auth/plugins/bearer";
import { genericOAuth } from "better-auth/plugins/generic-oauth";
import { SERVER_ERRORS } from "@pylo/contract";
import type { ServerConfig } from "./config";
import type { Db } from "../db/db";
import { GOOGLE_STANDIN_PATHS, type GoogleStandin } from "../connections/google-standin";
import { ensurePersonalAccount } from "../access/accounts";
import { dataVersion, keepAnswer, keptAnswer, watchTopic } from "../db/change-cache";
import { escapeControl } from "./http-util";

export const AUTH_BASE_PATH = "/api/auth";

/** The request header carrying the client's address, set by the server from the socket. */
export const CLIENT_IP_HEADER = "x-pylo-client-ip";

export const TOO_MANY_ATTEMPTS = SERVER_ERRORS.sign_in_too_many[1];

/** Set while the auth server finishes the Google callback of a desktop sign-in. */
export const desktopFlow = new AsyncLocalStorage<true>();

/** Marks a session made by a desktop sign-in; only such a session may be traded for a code. */
export const desktopFlowMark = (sessionToken: string) =>
  `desktop-flow:${createHash("sha256").update(sessionToken).digest("hex")}`;

const RATE_LIMIT_TABLE = "auth_rate_limit";

/**
 * Password hashing runs on libuv's small thread pool, which also serves the session checks of
 * every other request; at most two hashes at a time leave the rest of the pool free.
 */
function limitConcurrency<A extends unknown[], R>(limit: number, run: (...args: A) => Promise<R>) {
  let running = 0;
  const waiting: (() => void)[] = [];
  return async (...args: A): Promise<R> => {
    if (running >= limit) await new Promise<void>((resolve) => waiting.push(resolve));
    running++;
    try {
      return await run(...args);
    } finally {
      running--;
      waiting.shift()?.();
    }
  };
}

/**
 * Failed sign-ins per account and client address, counted in the auth server's rate-limit table
 * with its own rules (the window runs from the last attempt). Answers the seconds to wait when
 * refused. Counting per client too keeps a guesser from locking the owner out everywhere: the
 * owner's own client still gets in, while the guesser's stays refused.
 */
const attemptKey = (email: string, client: string) => `account|${email.trim().toLowerCase()}|${client}`;

function accountAttempts(db: Db, limit: ServerConfig["signInLimit"]) {
  return {
    consume: (email: string, client: string): number | undefined =>
      db.transaction(() => {
        const now = Date.now();
        const windowMs = limit.windowSeconds * 1000;
        const key = attemptKey(email, client);
        const row = db.prepare(`SELECT count, lastRequest FROM ${RATE_LIMIT_TABLE} WHERE key = ?`).get(key) as
          { count: number; lastRequest: number } | undefined;
        if (!row) {
          db.prepare(`INSERT INTO ${RATE_LIMIT_TABLE} (id, key, count, lastRequest) VALUES (?, ?, 1, ?)`).run(
            randomUUID(),
            key,
            now,
          );
          return undefined;
        }
        const fresh = now - row.lastRequest >= windowMs;
        if (!fresh && row.count >= limit.perAccount) return Math.ceil((row.lastRequest + windowMs - now) / 1000);
        db.prepare(`UPDATE ${RATE_LIMIT_TABLE} SET count = ?, lastRequest = ? WHERE key = ?`).run(
          fresh ? 1 : row.count + 1,
          now,
          key,
        );
        return undefined;
      })(),
    reset: (email: string, client: string) =>
      db.prepare(`DELETE FROM ${RATE_LIMIT_TABLE} WHERE key = ?`).run(attemptKey(email, client)),
  };
}

type Log = (line: string) => void;

/** The auth library's own reports as one line each in the server's log, with control characters escaped. */
const authLogger = (log: Log) => ({
  level: "error" as const,
  log: (level: string, message: string, ...args: unknown[]) =>
    log(
      `auth ${level}: ${escapeControl(formatWithOptions({ colors: false, breakLength: Infinity }, message, ...args))}`,
    ),
});

function authOptions(db: Db, config: ServerConfig, secret: string, standin: GoogleStandin | undefined, log: Log) {
  const googleStandin = standin
    ? genericOAuth({
        config: [
          {
            providerId: "google",
            name: "Google",
            clientId: standin.clientId,
            clientSecret: standin.clientSecret,
            authorizationUrl: config.baseUrl + GOOGLE_STANDIN_PATHS.authorize,
            tokenUrl: config.baseUrl + GOOGLE_STANDIN_PATHS.token,
            userInfoUrl: config.baseUrl + GOOGLE_STANDIN_PATHS.userinfo,
            scopes: ["openid", "email", "profile"],
            pkce: true,
          },
        ],
      })
    : undefined;

  const attempts = accountAttempts(db, config.signInLimit);
  const clientOf = (headers: Headers | undefined) => headers?.get(CLIENT_IP_HEADER) ?? "unknown";
  const signInEmail = (path: string, body: unknown) =>
    path === "/sign-in/email" ? String((body as { email?: unknown } | undefined)?.email ?? "") : "";
  const perAddress = { window: config.signInLimit.windowSeconds, max: config.signInLimit.perAddress };

  return {
    appName: "Pylo",
    baseURL: config.baseUrl,
    basePath: AUTH_BASE_PATH,
    secret,
    database: db,
    trustedOrigins: config.allowedOrigins,
    telemetry: { enabled: false },
    logger: authLogger(log),
    user: { modelName: "auth_user" },
    session: { modelName: "auth_session" },
    verification: { modelName: "auth_verification" },
    account: {
      modelName: "auth_account",
      // The desktop sign-in starts inside the program and returns in the system browser, which
      // never saw the state cookie. The cookie check for browser flows is done in http.ts instead.
      skipStateCookieCheck: true,
    },
    advanced: {
      database: { generateId: () => randomUUID() },
      ipAddress: { ipAddressHeaders: [CLIENT_IP_HEADER] },
    },
    rateLimit: {
      enabled: true,
      storage: "database",
      modelName: RATE_LIMIT_TABLE,
      window: 10,
      max: 300,
      // Reading one's own session guards nothing: limited, a team behind one address would be
      // signed out after a few hundred page loads.
      customRules: { "/sign-in/*": perAddress, "/sign-up/*": perAddress, "/get-session": false },
    },
    emailAndPassword: {
      enabled: true,
      minPasswordLength: 8,
      autoSignIn: true,
      password: {
        hash: limitConcurrency(2, hashPassword),
        verify: limitConcurrency(2, verifyPassword),
      },
    },
    hooks: {
      before: createAuthMiddleware(async (ctx) => {
        const email = signInEmail(ctx.path, ctx.body);
        const wait = email ? attempts.consume(email, clientOf(ctx.headers)) : undefined;
        if (wait !== undefined) {
          throw new APIError("TOO_MANY_REQUESTS", { message: TOO_MANY_ATTEMPTS }, { "retry-after": String(wait) });
        }
      }),
      after: createAuthMiddleware(async (ctx) => {
        const email = signInEmail(ctx.path, ctx.body);
        if (email && ctx.context.newSession) attempts.reset(email, clientOf(ctx.headers));
      }),
    },
    socialProviders: config.google
      ? { google: { clientId: config.google.clientId, clientSecret: config.google.clientSecret } }
      : {},
    databaseHooks: {
      session: {
        create: {
          after: async (session: { token: string }, ctx) => {
            if (!desktopFlow.getStore() || !ctx) return;
            await ctx.context.internalAdapter.createVerificationValue({
              identifier: desktopFlowMark(session.token),
              value: "1",
              expiresAt: new Date(Date.now() + 10 * 60_000),
            });
          },
        },
      },
      user: {
        create: {
          after: async (user: { id: string; name: string }) => {
            ensurePersonalAccount(db, user.id, user.name);
          },
        },
      },
    },
    plugins: googleStandin ? [bearer(), googleStandin] : [bearer()],
  } satisfies BetterAuthOptions;
}

export type Auth = ReturnType<typeof createAuthFor>;

function createAuthFor(db: Db, config: ServerConfig, secret: string, standin: GoogleStandin | undefined, log: Log) {
  return betterAuth(authOptions(db, config, secret, standin, log));
}

/** Creates the auth server and brings its tables up to date. */
export async function createAuth(
  db: Db,
  config: ServerConfig,
  secret: string,
  standin: GoogleStandin | undefined,
  log: Log,
): Promise<Auth> {
  const options = authOptions(db, config, secret, standin, log);
  const { runMigrations } = await getMigrations(options);
  await runMigrations();
  watchTopic(db, "sessions");
  return createAuthFor(db, config, secret, standin, log);
}

/** A session in use is looked up afresh at least this often, so that the auth server can renew it. */
const SESSION_REUSE_MS = 60_000;

type Session = NonNullable<Awaited<ReturnType<Auth["api"]["getSession"]>>>;

/**
 * The session behind a request's token or cookie. The auth server's lookup costs more than a
 * page of the people list, so a found session is reused while sessions and users are unchanged
 * (a sign-out or revocation is a change; other users' writes are not), until it expires and for
 * at most a minute.
 */
export async function requestSession(auth: Auth, db: Db, headers: Headers): Promise<Session | null> {
  const window = Math.floor(Date.now() / SESSION_REUSE_MS);
  const key = `session:${window}:${headers.get("authorization") ?? ""}:${headers.get("cookie") ?? ""}`;
  const found = keptAnswer<Session>(db, key, "sessions");
  if (found && new Date(found.session.expiresAt).getTime() > Date.now()) return found;
  const version = dataVersion(db, "sessions");
  const session = await auth.api.getSession({ headers });
  if (session) keepAnswer(db, version, key, session, "sessions");
  return session;
}
