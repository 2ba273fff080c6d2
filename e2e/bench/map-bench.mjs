// Measures the map screen against the local API server with 5,000 people: places.mapMarkers on the
// server (the round trip on loopback, an upper bound of the server's time), and in Chromium the time
// from the answer's arrival to the markers drawn as clusters and painted: once reached from another
// screen through the sidebar, as a user gets there, and once as the first page loaded, where the
// shell's own start-up shares the time. Prints medians and the 95th percentile of several runs.
//
//   node e2e/bench/map-bench.mjs [--runs 5] [--calls 30] [--web-dir <built browser client>]
//
// A given --web-dir must be built with API_BASE and TILE_HOST pointing at the ports printed first.

import { randomBytes } from "node:crypto";
import { mkdtemp, rm } from "node:fs/promises";
import { createServer as createNetServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { median, option, quantile, run, serve, stopGroup, waitFor } from "./support.mjs";

const RUNS = Number(option("--runs", "5"));
const CALLS = Number(option("--calls", "30"));
const PEOPLE = 5200;

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createNetServer();
    probe.once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// In the page: note when each places.mapMarkers answer has fully arrived.
function recordAnswers() {
  window.__answers = [];
  const original = window.fetch.bind(window);
  window.fetch = async (input, init) => {
    const response = await original(input, init);
    const url = input instanceof Request ? input.url : String(input);
    if (url.includes("/places/mapMarkers")) {
      response
        .clone()
        .text()
        .then(() => window.__answers.push(performance.now()));
    }
    return response;
  };
}

// In the page: resolves with the time the first frame showing clusters is painted (animation-frame
// callbacks run before that frame's style, layout and paint; a task posted from one runs after).
function clustersPainted() {
  return new Promise((resolve) => {
    const done = () => {
      const clusters = document.querySelectorAll(".leaflet-marker-pane .marker-cluster").length;
      if (clusters === 0) return;
      observer.disconnect();
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve({ painted: performance.now(), clusters });
        channel.port2.postMessage(null);
      });
    };
    const observer = new MutationObserver(done);
    observer.observe(document.body, { childList: true, subtree: true });
    done();
  });
}

async function main() {
  const work = await mkdtemp(join(tmpdir(), "pylo-map-bench-"));
  const password = randomBytes(12).toString("base64url");
  const [apiPort, webPort, tilePort] = [await freePort(), await freePort(), await freePort()];
  const apiUrl = `http://localhost:${apiPort}`;
  const webUrl = `http://localhost:${webPort}`;
  const tileUrl = `http://localhost:${tilePort}`;
  console.log(`API ${apiUrl}, web ${webUrl}, tiles ${tileUrl}`);
  const webDir = option("--web-dir", join(work, "web"));
  const api = run(
    "pnpm",
    ["--filter", "api-server", "start"],
    {
      PYLO_API_PORT: String(apiPort),
      PYLO_API_DB: join(work, "pylo.sqlite"),
      PYLO_API_QUIET: "1",
      PYLO_SEED_PEOPLE: String(PEOPLE),
      PYLO_DEMO_PASSWORD: password,
      PYLO_API_EXTRA_ORIGINS: webUrl,
    },
    { background: true },
  );
  const tiles = run("node", ["dev/tile-server/server.mjs", "--port", String(tilePort)], {}, { background: true });
  let server;
  let browser;
  try {
    if (!option("--web-dir")) {
      await run("pnpm", ["--filter", "web", "exec", "vite", "build", "--mode", "browser", "--outDir", webDir], {
        API_BASE: apiUrl,
        TILE_HOST: tileUrl,
      });
    }
    await waitFor(`${apiUrl}/api/v1/health`, 180_000);
    await waitFor(`${tileUrl}/0/0/0.png`, 30_000);
    server = await serve(webDir, webPort);
    const signIn = await fetch(`${apiUrl}/api/auth/sign-in/email`, {
      method: "POST",
      headers: { "content-type": "application/json", origin: webUrl },
      body: JSON.stringify({ email: "anna.becker@nordlicht.example", password }),
    });
    const token = signIn.headers.get("set-auth-token");
    const call = async () => {
      const started = performance.now();
      const response = await fetch(`${apiUrl}/api/v1/rpc/places/mapMarkers`, {
        method: "POST",
        headers: { "content-type": "application/json", authorization: `Bearer ${token}` },
        body: JSON.stringify({ json: { scope: "mein" } }),
      });
      const body = await response.json();
      return { ms: performance.now() - started, answer: body.json };
    };
    const { answer } = await call();
    const markers = answer.people.length + answer.companies.length;
    for (let i = 0; i < 3; i++) await call();
    const serverTimes = [];
    for (let i = 0; i < CALLS; i++) serverTimes.push((await call()).ms);

    browser = await chromium.launch({
      executablePath: process.env.PYLO_CHROMIUM ?? "/usr/bin/chromium",
      args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking", "--no-first-run"],
    });
    let clusters = 0;
    // One run: a fresh session, `open` brings up the map; the time from the last answer before the
    // paint to the paint.
    const drawnAfter = async (open) => {
      const context = await browser.newContext({ locale: "de-DE", viewport: { width: 1440, height: 900 } });
      await context.addInitScript((t) => localStorage.setItem("pylo.session-token", t), token);
      await context.addInitScript(recordAnswers);
      const page = await context.newPage();
      const result = await open(page);
      const answers = await page.evaluate(() => window.__answers);
      clusters = result.clusters;
      await context.close();
      return result.painted - answers.filter((t) => t <= result.painted).at(-1);
    };
    const fromSidebar = async (page) => {
      await page.goto(`${webUrl}/`, { waitUntil: "networkidle" });
      const painted = page.evaluate(clustersPainted);
      await page.click('a[href="/map"]');
      return painted;
    };
    const firstPage = async (page) => {
      await page.goto(`${webUrl}/map?scope=mein`);
      return page.evaluate(clustersPainted);
    };
    const navigated = [];
    const loaded = [];
    for (let r = 0; r < RUNS; r++) {
      navigated.push(await drawnAfter(fromSidebar));
      loaded.push(await drawnAfter(firstPage));
    }
    const ms = (v) => `${v.toFixed(1)} ms`;
    console.log(
      `map screen, ${markers} markers (${answer.people.length} people, ${answer.companies.length} companies)`,
    );
    console.log(
      `  places.mapMarkers round trip, ${CALLS} calls:  median ${ms(median(serverTimes))}, p95 ${ms(quantile(serverTimes, 0.95))}  (goal ≤ 100 ms)`,
    );
    console.log(`  answer -> ${clusters} clusters painted, ${RUNS} runs each:`);
    console.log(
      `    from the sidebar:     median ${ms(median(navigated))}, max ${ms(Math.max(...navigated))}  (goal ≤ 300 ms)`,
    );
    console.log(`    as the first page:    median ${ms(median(loaded))}, max ${ms(Math.max(...loaded))}`);
  } finally {
    await browser?.close();
    server?.close();
    stopGroup(api);
    stopGroup(tiles);
    await new Promise((r) => setTimeout(r, 500));
    await rm(work, { recursive: true, force: true });
  }
}

await main();
