#!/usr/bin/env node
// Prints what the first page load costs (entry chunk, its module preloads, the stylesheets the page
// links) and the size of every route chunk, raw and gzip. Run after a build:
//   node scripts/bundle-size.mjs [dist-dir]     (default: dist-desktop, else dist)
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";

const GOAL_GZIP_BYTES = 200 * 1024;
const here = new URL("..", import.meta.url).pathname;
const dist = process.argv[2] ?? [join(here, "dist-desktop"), join(here, "dist")].find((dir) => existsSync(dir));
if (!dist || !existsSync(join(dist, "index.html"))) {
  console.error("No build found: run `pnpm --filter web run build:desktop` (or `build`) first.");
  process.exit(1);
}

const html = readFileSync(join(dist, "index.html"), "utf8");
const linked = (pattern) => [...html.matchAll(pattern)].map((match) => match[1]);
const entry = linked(/<script type="module"[^>]*src="([^"]+)"/g);
const preloads = linked(/<link rel="modulepreload"[^>]*href="([^"]+)"/g);
const styles = linked(/<link rel="stylesheet"[^>]*href="([^"]+)"/g);

function size(path) {
  const bytes = readFileSync(join(dist, path));
  return { raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
}
const kb = (bytes) => `${(bytes / 1024).toFixed(1).padStart(8)} KB`;
const row = (label, { raw, gzip }) => console.log(`${label.padEnd(56)}${kb(raw)}${kb(gzip)}`);

console.log(`Build: ${dist}\n`);
console.log(`${"first load".padEnd(56)}${"raw".padStart(11)}${"gzip".padStart(11)}`);
const total = { raw: 0, gzip: 0 };
for (const [kind, paths] of [
  ["entry", entry],
  ["preload", preloads],
  ["style", styles],
]) {
  for (const path of paths) {
    const s = size(path);
    total.raw += s.raw;
    total.gzip += s.gzip;
    row(`  ${kind.padEnd(8)} ${path.replace("/assets/", "")}`, s);
  }
}
const scripts = [...entry, ...preloads]
  .map(size)
  .reduce((a, s) => ({ raw: a.raw + s.raw, gzip: a.gzip + s.gzip }), { raw: 0, gzip: 0 });
row("  entry + preloads", scripts);
row("  entry + preloads + stylesheets", total);
console.log(
  `  goal: entry + preloads ≤ ${GOAL_GZIP_BYTES / 1024} KB gzip → ${scripts.gzip <= GOAL_GZIP_BYTES ? "met" : "MISSED"}\n`,
);

// Route chunks are named by their route's file id: "_app…", "login", "signup", "einladung…".
const routeChunk = /^(_app[.-]|_app-|login-|signup-|einladung\.)/;
const routes = readdirSync(join(dist, "assets"))
  .filter((name) => name.endsWith(".js") && routeChunk.test(name))
  .sort();
console.log(`${"route chunks".padEnd(56)}${"raw".padStart(11)}${"gzip".padStart(11)}`);
for (const name of routes) row(`  ${name}`, size(join("assets", name)));
