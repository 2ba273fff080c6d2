import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    environment: "node",
    include: ["test/**/*.test.ts"],
    testTimeout: 30_000,
    hookTimeout: 60_000,
    // Each file starts its own server on its own SQLite file; keep the machine's two cores calm.
    fileParallelism: false,
    // The files share one module graph: loading the server's modules afresh for every file cost
    // about two seconds each. Nothing in them keeps state between files but their own servers.
    isolate: false,
  },
});
