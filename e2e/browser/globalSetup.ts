import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { TestProject } from "vitest/node";
import { run, start, stop, waitFor } from "./processes";
import { serveStatic } from "./staticServer";

// The API server admits this origin by CORS; its own port keeps clear of a developer's server.
const WEB_PORT = 5175;
const API_PORT = Number(process.env.PYLO_E2E_API_PORT ?? 3190);

declare module "vitest" {
  export interface ProvidedContext {
    webUrl: string;
    apiUrl: string;
    apiDbPath: string;
  }
}

/** The browser build against a real local API server with a fresh database. */
export default async function setup(project: TestProject) {
  const work = await mkdtemp(join(tmpdir(), "pylo-e2e-"));
  const apiUrl = `http://localhost:${API_PORT}`;
  const webDir = join(work, "web");
  const apiDbPath = join(work, "pylo.sqlite");

  const api = start(
    "pnpm",
    ["--filter", "api-server", "start"],
    { PYLO_API_PORT: String(API_PORT), PYLO_API_DB: apiDbPath, PYLO_API_QUIET: "1" },
    "api-server",
  );
  const build = run("pnpm", ["--filter", "web", "exec", "vite", "build", "--mode", "browser", "--outDir", webDir], {
    API_BASE: apiUrl,
  });
  try {
    await Promise.all([build, waitFor(`${apiUrl}/api/v1/health`, 120_000)]);
  } catch (error) {
    await stop(api);
    throw error;
  }
  const web = await serveStatic(webDir, WEB_PORT);

  project.provide("webUrl", `http://localhost:${WEB_PORT}`);
  project.provide("apiUrl", apiUrl);
  // Tests add what the API offers no procedure for (teams, invitations) through the server's own helpers.
  project.provide("apiDbPath", apiDbPath);

  return async () => {
    await new Promise((resolve) => web.close(resolve));
    await stop(api);
    await rm(work, { recursive: true, force: true });
  };
}
