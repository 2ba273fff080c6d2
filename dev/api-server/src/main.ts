import { configFromEnv } from "./http/config";
import { demoLoginPath, writeDemoLogin } from "./seed/demo-login";
import { isEmpty, seed } from "./seed/seed";
import { startServer } from "./http/server";

const config = configFromEnv();
const server = await startServer(config);
if (config.dbPath !== ":memory:" && isEmpty(server.db)) {
  const result = await seed(server.db, server.auth, process.env.PYLO_DEMO_PASSWORD || undefined, (password) =>
    writeDemoLogin(config.dbPath, password),
  );
  const file = demoLoginPath(config.dbPath);
  console.log(`seeded ${result.people} people and ${result.companies} companies; demo sign-in in ${file}`);
}
await Promise.all([server.reads.ready(), server.writes.ready()]);
console.log(`Pylo API server listening on ${server.url}`);

let closing = false;
for (const signal of ["SIGINT", "SIGTERM"] as const) {
  process.on(signal, () => {
    if (closing) return;
    closing = true;
    server.close().then(
      () => process.exit(0),
      () => process.exit(1),
    );
  });
}
