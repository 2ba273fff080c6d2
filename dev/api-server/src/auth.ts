import { randomUUID } from "node:crypto";
import { betterAuth, type BetterAuthOptions } from "better-auth";
import { getMigrations } from "better-auth/db/migration";
import { bearer } from "better-auth/plugins/bearer";
import { genericOAuth } from "better-auth/plugins/generic-oauth";
import type { ServerConfig } from "./config";
import type { Db } from "./db";
import { GOOGLE_STANDIN_PATHS, type GoogleStandin } from "./google-standin";
import { ensurePersonalAccount } from "./accounts";

export const AUTH_BASE_PATH = "/api/auth";

function authOptions(db: Db, config: ServerConfig, secret: string, standin: GoogleStandin | undefined) {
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

  return {
    appName: "Pylo",
    baseURL: config.baseUrl,
    basePath: AUTH_BASE_PATH,
    secret,
    database: db,
    trustedOrigins: config.allowedOrigins,
    telemetry: { enabled: false },
    logger: { level: "error" },
    user: { modelName: "auth_user" },
    session: { modelName: "auth_session" },
    verification: { modelName: "auth_verification" },
    account: {
      modelName: "auth_account",
      // The desktop sign-in starts inside the program and returns in the system browser, which
      // never saw the state cookie. The cookie check for browser flows is done in http.ts instead.
      skipStateCookieCheck: true,
    },
    advanced: { database: { generateId: () => randomUUID() } },
    emailAndPassword: { enabled: true, minPasswordLength: 8, autoSignIn: true },
    socialProviders: config.google
      ? { google: { clientId: config.google.clientId, clientSecret: config.google.clientSecret } }
      : {},
    databaseHooks: {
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

function createAuthFor(db: Db, config: ServerConfig, secret: string, standin: GoogleStandin | undefined) {
  return betterAuth(authOptions(db, config, secret, standin));
}

/** Creates the auth server and brings its tables up to date. */
export async function createAuth(
  db: Db,
  config: ServerConfig,
  secret: string,
  standin: GoogleStandin | undefined,
): Promise<Auth> {
  const options = authOptions(db, config, secret, standin);
  const { runMigrations } = await getMigrations(options);
  await runMigrations();
  return createAuthFor(db, config, secret, standin);
}
