import fs from "node:fs";
import { configFromEnv } from "../http/config";
import { demoLoginPath, writeDemoLogin } from "./demo-login";
import { isEmpty, seed } from "./seed";
import { startServer } from "../http/server";

// Usage: seed [--reset]. Without --reset only an empty database is filled.
const reset = process.argv.includes("--reset");
const config = { ...configFromEnv(), port: 0, logRequests: false };
if (reset) {
  for (const suffix of ["", "-wal", "-shm"]) fs.rmSync(config.dbPath + suffix, { force: true });
}
const server = await startServer(config);
try {
  if (!isEmpty(server.db)) {
    console.error(`${config.dbPath} already holds data; run "seed --reset" to start over`);
    process.exitCode = 1;
  } else {
    const result = await seed(server.db, server.auth, process.env.PYLO_DEMO_PASSWORD || undefined, (password) =>
      writeDemoLogin(config.dbPath, password),
    );
    const file = demoLoginPath(config.dbPath);
    console.log(`seeded ${result.people} people and ${result.companies} companies; demo sign-in in ${file}`);
  }
} finally {
  await server.close();
}
