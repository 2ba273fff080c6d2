import { fileURLToPath } from "node:url";
import { paraglideVitePlugin } from "@inlang/paraglide-js";
import { tanstackRouter } from "@tanstack/router-plugin/vite";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

const LIBRARY_CHUNKS: Record<string, string> = {
  react: "react",
  "react-dom": "react-dom",
  scheduler: "react-dom",
  "@tanstack/react-router": "react-router",
  "@tanstack/router-core": "react-router",
  "@tanstack/history": "react-router",
  "@tanstack/react-store": "react-router",
  "@tanstack/store": "react-router",
  "@tanstack/query-core": "react-query",
  "@tanstack/react-query": "react-query",
  "@orpc/client": "orpc-client",
  "@orpc/shared": "orpc-client",
  "@orpc/standard-server": "orpc-client",
  "@orpc/standard-server-fetch": "orpc-client",
  "@orpc/contract": "orpc-client",
  "@orpc/tanstack-query": "orpc-client",
  zod: "zod",
};

const here = (path: string) => fileURLToPath(new URL(path, import.meta.url));

// "desktop" builds the client embedded in the desktop program (the shell's bridge); every other
// mode builds for a plain browser.
export default defineConfig(({ mode }) => {
  const platform = mode === "desktop" ? "desktop" : "browser";
  const apiBase = process.env.API_BASE ?? "http://localhost:3000";
  return {
    plugins: [
      tanstackRouter({
        target: "react",
        autoCodeSplitting: true,
        routesDirectory: here("./src/app/routes"),
        generatedRouteTree: here("./src/app/routeTree.gen.ts"),
        quoteStyle: "double",
      }),
      react(),
      paraglideVitePlugin({
        project: here("./project.inlang"),
        outdir: here("./src/messages/paraglide"),
        // The locale is resolved by our own code (messages/locale.ts), not by the runtime.
        strategy: ["globalVariable", "baseLocale"],
        emitGitIgnore: false,
        emitReadme: false,
        emitPrettierIgnore: false,
      }),
    ],
    define: {
      "import.meta.env.PYLO_API_BASE": JSON.stringify(apiBase),
      "import.meta.env.PYLO_PLATFORM": JSON.stringify(platform),
      // Where links for other people open. In a plain browser, the page's own origin unless set; the
      // desktop program's page has none, so by default the API server's address, which serves the
      // browser build.
      "import.meta.env.PYLO_WEB_PUBLIC_URL": JSON.stringify(
        process.env.WEB_PUBLIC_URL ?? (platform === "desktop" ? apiBase : ""),
      ),
      // The public tile service by default; tests and local runs point it at dev/tile-server.
      "import.meta.env.PYLO_TILE_HOST": JSON.stringify(process.env.TILE_HOST ?? "https://{s}.tile.openstreetmap.org"),
      "import.meta.env.PYLO_OSM_SITE": JSON.stringify(process.env.OSM_SITE ?? "https://www.openstreetmap.org"),
    },
    resolve: {
      alias: { "@pylo/platform-impl": here(`./src/platform/${platform}.ts`) },
    },
    server: { port: 5174, strictPort: true },
    preview: { port: 5175, strictPort: true },
    build: {
      outDir: mode === "desktop" ? "dist-desktop" : "dist",
      emptyOutDir: true,
      target: "es2022",
      // Files are served by name from the program or a web server; inlined assets would need data: URLs.
      assetsInlineLimit: 0,
      rollupOptions: {
        output: {
          // Route chunks carry the route's file id ("$" is not safe in every file server's names).
          chunkFileNames: (chunk) => `assets/${chunk.name.replaceAll("$", "_")}-[hash].js`,
          // Libraries the first screen needs in any case get chunks of their own, loaded as module
          // preloads beside the entry and cached across releases that leave them unchanged.
          manualChunks: (id) => {
            const match = /node_modules\/(?:\.pnpm\/[^/]+\/node_modules\/)?((?:@[^/]+\/)?[^/]+)/.exec(id);
            if (!match) return undefined;
            return LIBRARY_CHUNKS[match[1]];
          },
        },
      },
    },
    test: {
      environment: "jsdom",
      include: ["src/**/*.test.{ts,tsx}"],
      setupFiles: [here("./src/test/setup.ts")],
      // The limit only catches hangs. On a busy machine a file's first test, which pays for loading
      // jsdom's style and accessibility code, alone takes seconds; speed is measured by benchmarks.
      testTimeout: 20_000,
    },
  };
});
