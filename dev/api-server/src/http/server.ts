import http from "node:http";
import os from "node:os";
import type { AddressInfo } from "node:net";
import { createAuth, type Auth } from "./auth";
import type { ServerConfig } from "./config";
import { migrate, openDatabase, refreshPlannerStatistics, serverSecret, type Db } from "../db/db";
import { createGoogleStandin } from "../connections/google-standin";
import { createRequestHandler } from "./http";
import { createReads, type Reads } from "../reads/read-pool";
import { createWrites, type Writes } from "../writes/write-thread";

export interface RunningServer {
  url: string;
  port: number;
  config: ServerConfig;
  db: Db;
  auth: Auth;
  reads: Reads;
  writes: Writes;
  close(): Promise<void>;
}

/** Reader threads by default: a few, leaving a core to the main thread. */
const DEFAULT_READERS = Math.min(4, Math.max(1, os.availableParallelism() - 1));

type Handler = (req: http.IncomingMessage, res: http.ServerResponse) => void;

function listen(server: http.Server, port: number, host: string): Promise<number> {
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => {
      server.off("error", reject);
      resolve((server.address() as AddressInfo).port);
    });
  });
}

/**
 * Opens and migrates the database, builds the auth server and listens on the loopback addresses
 * (IPv4 and, where present, IPv6, since "localhost" may resolve to either). Port 0 picks a free port.
 */
export async function startServer(
  config: ServerConfig,
  log: (line: string) => void = (line) => console.log(line),
): Promise<RunningServer> {
  const db = openDatabase(config.dbPath);
  try {
    migrate(db);
    refreshPlannerStatistics(db);
  } catch (error) {
    db.close();
    throw error;
  }
  let handler: Handler = (_req, res) => {
    res.writeHead(503);
    res.end();
  };
  const servers = [http.createServer((req, res) => handler(req, res))];
  const port = await listen(servers[0]!, config.port, "127.0.0.1");
  const v6 = http.createServer((req, res) => handler(req, res));
  try {
    await listen(v6, port, "::1");
    servers.push(v6);
  } catch (error) {
    if ((error as NodeJS.ErrnoException).code !== "EADDRNOTAVAIL") {
      servers[0]!.close();
      db.close();
      throw error;
    }
  }
  const effective: ServerConfig = { ...config, port, baseUrl: `http://localhost:${port}` };
  const secret = effective.authSecret ?? serverSecret(db, "auth");
  const googleStandin = effective.google ? undefined : createGoogleStandin(effective.baseUrl);
  const auth = await createAuth(db, effective, secret, googleStandin, log);
  const writes = createWrites(db, config.dbPath, config.writer ?? true);
  const reads = createReads(db, config.dbPath, config.readers ?? DEFAULT_READERS, log, (listId) =>
    writes.run("materializeIfStale", listId),
  );
  handler = createRequestHandler({ config: effective, db, auth, reads, writes, googleStandin, log });
  return {
    url: effective.baseUrl,
    port,
    config: effective,
    db,
    auth,
    reads,
    writes,
    close: async () => {
      await Promise.all(
        servers.map(
          (s) =>
            new Promise<void>((resolve) => {
              s.closeAllConnections();
              s.close(() => resolve());
            }),
        ),
      );
      await Promise.all([reads.close(), writes.close()]);
      db.close();
    },
  };
}
