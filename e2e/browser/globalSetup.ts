import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { TestProject } from "vitest/node";
import type { AddressInfo } from "node:net";
import { freePort, run, start, stop, waitFor } from "./processes";
import { serveStatic } from "./staticServer";

declare module "vitest" {
  export interface ProvidedContext {
    webUrl: string;
    apiUrl: string;
    apiDbPath: string;
    tileUrl: string;
  }
}

/** The browser build against a real local API server with a fresh database. */
export default async function setup(project: TestProject) {
  const work = await mkdtemp(join(tmpdir(), "pylo-e2e-"));
  // Ports of their own, so that a developer's server and other test runs keep clear.
  const apiPort = process.env.PYLO_E2E_API_PORT ? Number(process.env.PYLO_E2E_API_PORT) : await freePort();
  const apiUrl = `http://localhost:${apiPort}`;
  const webDir = join(work, "web");
  const apiDbPath = join(work, "pylo.sqlite");

  const web = await serveStatic(webDir, 0);
  const webUrl = `http://localhost:${(web.address() as AddressInfo).port}`;
  // The map's tiles come from the local stand-in: the public tile service is out of reach here.
  const tilePort = await freePort();
  const tileUrl = `http://localhost:${tilePort}`;
  const tiles = start("node", ["dev/tile-server/server.mjs", "--port", String(tilePort)], {}, "tile-server");
  const api = start(
    "pnpm",
    ["--filter", "api-server", "start"],
    {
      PYLO_API_PORT: String(apiPort),
      PYLO_API_DB: apiDbPath,
      PYLO_API_QUIET: "1",
      PYLO_API_EXTRA_ORIGINS: webUrl,
      // Every test signs its users up and in from this one machine's address.
      PYLO_API_SIGN_INS_PER_ADDRESS: "100000",
    },
    "api-server",
  );
  const build = run("pnpm", ["--filter", "web", "exec", "vite", "build", "--mode", "browser", "--outDir", webDir], {
    API_BASE: apiUrl,
    TILE_HOST: tileUrl,
  });
  try {
    await Promise.all([build, waitFor(`${apiUrl}/api/v1/health`, 120_000), waitFor(`${tileUrl}/0/0/0.png`, 30_000)]);
  } catch (error) {
    await stop(api);
    await stop(tiles);
    web.close();
    throw error;
  }

  project.provide("webUrl", webUrl);
  project.provide("apiUrl", apiUrl);
  project.provide("tileUrl", tileUrl);
  // Tests add what the API offers no procedure for (teams, invitations) through the server's own helpers.
  project.provide("apiDbPath", apiDbPath);

  return async () => {
    await new Promise((resolve) => web.close(resolve));
    await stop(tiles);
    await stop(api);
    await rm(work, { recursive: true, force: true });
  };
}
