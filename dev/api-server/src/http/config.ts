import path from "node:path";
import { fileURLToPath } from "node:url";

const packageDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

export interface ServerConfig {
  port: number;
  /** Address the server is reached at; used for auth callbacks and the Google stand-in. */
  baseUrl: string;
  dbPath: string;
  /** Origins admitted by CORS and trusted by the auth server. */
  allowedOrigins: string[];
  /** Signing secret of the auth server; generated per data directory when not given. */
  authSecret?: string;
  /** Real Google credentials; without them the local consent stand-in signs users in. */
  google?: { clientId: string; clientSecret: string };
  /** Whether to log one line per request (never with query strings or headers). */
  logRequests: boolean;
  /** Sign-in and sign-up attempts per client address, and failed sign-ins per account, per window. */
  signInLimit: { windowSeconds: number; perAddress: number; perAccount: number };
  /** The web client's browser build, served at the server's own address; none serves nothing. */
  webClientDir?: string;
  /** Threads serving the heavy reads, each with its own connection; 0 serves them on the main thread. */
  readers?: number;
  /** Whether the long writes run in a writer thread with its own connection (default); false runs them on the main thread. */
  writer?: boolean;
}

export const DEFAULT_SIGN_IN_LIMIT: ServerConfig["signInLimit"] = {
  windowSeconds: 300,
  perAddress: 60,
  perAccount: 10,
};

export const DEFAULT_ORIGINS = ["pylo-app://localhost", "http://localhost:5174", "http://localhost:5175"];

function parseReaders(value: string | undefined): number | undefined {
  if (value === undefined || value === "") return undefined;
  const n = Number(value);
  if (!Number.isInteger(n) || n < 0 || n > 32) {
    throw new Error(`PYLO_API_READERS must be a whole number up to 32, got "${value}"`);
  }
  return n;
}

function parseSignInsPerAddress(value: string | undefined): number {
  if (value === undefined || value === "") return DEFAULT_SIGN_IN_LIMIT.perAddress;
  const n = Number(value);
  if (!Number.isInteger(n) || n < 1) {
    throw new Error(`PYLO_API_SIGN_INS_PER_ADDRESS must be a whole number from 1, got "${value}"`);
  }
  return n;
}

function parsePort(value: string | undefined): number {
  if (value === undefined || value === "") return 3000;
  const port = Number(value);
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    throw new Error(`PYLO_API_PORT must be a port number, got "${value}"`);
  }
  return port;
}

export function configFromEnv(env: NodeJS.ProcessEnv = process.env): ServerConfig {
  const port = parsePort(env.PYLO_API_PORT);
  const extraOrigins = (env.PYLO_API_EXTRA_ORIGINS ?? "")
    .split(",")
    .map((o) => o.trim())
    .filter(Boolean);
  const google =
    env.PYLO_GOOGLE_CLIENT_ID && env.PYLO_GOOGLE_CLIENT_SECRET
      ? { clientId: env.PYLO_GOOGLE_CLIENT_ID, clientSecret: env.PYLO_GOOGLE_CLIENT_SECRET }
      : undefined;
  return {
    port,
    baseUrl: `http://localhost:${port}`,
    dbPath: env.PYLO_API_DB || path.join(packageDir, "data", "pylo.sqlite"),
    allowedOrigins: [...DEFAULT_ORIGINS, ...extraOrigins],
    authSecret: env.PYLO_AUTH_SECRET || undefined,
    google,
    logRequests: env.PYLO_API_QUIET !== "1",
    signInLimit: { ...DEFAULT_SIGN_IN_LIMIT, perAddress: parseSignInsPerAddress(env.PYLO_API_SIGN_INS_PER_ADDRESS) },
    readers: parseReaders(env.PYLO_API_READERS),
    webClientDir: env.PYLO_API_WEB_DIST || path.resolve(packageDir, "../../web/dist"),
  };
}
