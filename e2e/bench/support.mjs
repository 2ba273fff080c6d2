// What the benchmarks share: command-line options, child processes, a static server for the built
// client, waiting for a server, the running stack with a signed-in browser, what they watch in the
// page, and the statistics they print.

import { execFileSync, spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdtemp, readFile, rm, stat } from "node:fs/promises";
import { createServer } from "node:http";
import { createServer as createNetServer } from "node:net";
import { constants, cpus, loadavg, tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";
import { chromium } from "playwright-core";

export const repoRoot = new URL("../../", import.meta.url).pathname;

export function option(name, fallback) {
  const args = process.argv.slice(2);
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
}

// Background children are in groups of their own, out of reach of a Ctrl-C or a `timeout` that
// ends the bench: they are stopped on the way out if the bench did not get to stop them.
const stillRunning = new Set();
process.on("exit", () => stillRunning.forEach(stopGroup));
for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"])
  process.once(signal, () => process.exit(128 + constants.signals[signal]));

/** Runs a command to its end, or (background) starts it in its own process group. */
export function run(command, argv, env, { background = false } = {}) {
  const child = spawn(command, argv, {
    cwd: repoRoot,
    env: { ...process.env, ...env },
    detached: background,
    stdio: ["ignore", "pipe", "pipe"],
  });
  let log = "";
  child.stdout.on("data", (c) => (log += c));
  child.stderr.on("data", (c) => (log += c));
  if (background) {
    stillRunning.add(child);
    child.on("exit", () => stillRunning.delete(child));
    return child;
  }
  return new Promise((resolve, reject) =>
    child.on("exit", (code) => (code === 0 ? resolve() : reject(new Error(`${command} ${argv.join(" ")}:\n${log}`)))),
  );
}

/**
 * Stops a background child and all it started. pnpm runs a package's script in a process group
 * of its own, so the groups of the child's descendants are signalled too, not only its own.
 */
export function stopGroup(child) {
  for (const group of groupsBelow(child.pid)) {
    try {
      process.kill(-group, "SIGTERM");
    } catch {
      // already gone
    }
  }
}

function groupsBelow(pid) {
  const processes = execFileSync("ps", ["-e", "-o", "pid=,ppid=,pgid="], { encoding: "utf8" })
    .trim()
    .split("\n")
    .map((line) => line.trim().split(/\s+/).map(Number));
  const below = new Set([pid]);
  const groups = new Set([pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [id, parent, group] of processes) {
      if (below.has(parent) && !below.has(id)) {
        below.add(id);
        groups.add(group);
        grew = true;
      }
    }
  }
  return groups;
}

export async function waitFor(url, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    try {
      if ((await fetch(url)).ok) return;
    } catch {
      // not up yet
    }
    await new Promise((r) => setTimeout(r, 250));
  }
  throw new Error(`${url} did not come up`);
}

const TYPES = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".woff2": "font/woff2",
  ".svg": "image/svg+xml",
  ".png": "image/png",
};

/** Serves the built client: files by path, the page for every route. */
export function serve(root, port) {
  const server = createServer(async (req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, "http://x").pathname));
    let file = join(root, path);
    if (
      !(await stat(file).then(
        (s) => s.isFile(),
        () => false,
      ))
    )
      file = join(root, "index.html");
    res.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream" });
    res.end(await readFile(file));
  });
  return new Promise((resolve) => server.listen(port, "localhost", () => resolve(server)));
}

export const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.max(0, Math.ceil(q * sorted.length) - 1)];
};

export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

/** A port the system has free right now. */
export function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createNetServer();
    probe.once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

/**
 * The local API server seeded with `seed` (PYLO_SEED_* settings), optionally the tile stand-in,
 * the browser client built against them and served, and the demo user signed in. `call` asks
 * the API as that user; `newPage` opens a fresh signed-in Chromium page with the helpers below, and
 * `openWarm` one that has loaded `path` and settled, for screens reached from there in the app.
 * Both take `{ crossFade: false }` for a page whose browser has no page cross-fade (see `CROSS_FADE`).
 */
export async function startStack({ seed, tiles = false }) {
  const work = await mkdtemp(join(tmpdir(), "pylo-bench-"));
  const password = randomBytes(12).toString("base64url");
  const [apiPort, webPort, tilePort] = [await freePort(), await freePort(), await freePort()];
  const apiUrl = `http://localhost:${apiPort}`;
  const webUrl = `http://localhost:${webPort}`;
  const tileUrl = `http://localhost:${tilePort}`;
  const webDir = join(work, "web");
  console.log(`API ${apiUrl}, web ${webUrl}${tiles ? `, tiles ${tileUrl}` : ""}`);
  const children = [
    run(
      "pnpm",
      ["--filter", "api-server", "start"],
      {
        PYLO_API_PORT: String(apiPort),
        PYLO_API_DB: join(work, "pylo.sqlite"),
        PYLO_API_QUIET: "1",
        PYLO_DEMO_PASSWORD: password,
        PYLO_API_EXTRA_ORIGINS: webUrl,
        ...seed,
      },
      { background: true },
    ),
  ];
  if (tiles)
    children.push(run("node", ["dev/tile-server/server.mjs", "--port", String(tilePort)], {}, { background: true }));
  let server;
  let browser;
  const close = async () => {
    await browser?.close();
    server?.close();
    children.forEach(stopGroup);
    await new Promise((r) => setTimeout(r, 500));
    await rm(work, { recursive: true, force: true });
  };
  try {
    await run("pnpm", ["--filter", "web", "exec", "vite", "build", "--mode", "browser", "--outDir", webDir], {
      API_BASE: apiUrl,
      ...(tiles ? { TILE_HOST: tileUrl } : {}),
    });
    await waitFor(`${apiUrl}/api/v1/health`, 300_000);
    if (tiles) await waitFor(`${tileUrl}/0/0/0.png`, 30_000);
    server = await serve(webDir, webPort);
    const signIn = await fetch(`${apiUrl}/api/auth/sign-in/email`, {
      method: "POST",
      headers: { "content-type": "application/json", origin: webUrl },
      body: JSON.stringify({ email: "anna.becker@nordlicht.example", password }),
    });
    const token = signIn.headers.get("set-auth-token");
    const call = async (procedure, input) => {
      const response = await fetch(`${apiUrl}/api/v1/rpc/${procedure}`, {
        method: "POST",
        headers: { "content-type": "application/json", authorization: `Bearer ${token}` },
        body: JSON.stringify({ json: input }),
      });
      if (!response.ok) throw new Error(`${procedure}: ${response.status} ${await response.text()}`);
      return (await response.json()).json;
    };
    browser = await chromium.launch({
      executablePath: process.env.PYLO_CHROMIUM ?? "/usr/bin/chromium",
      args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking", "--no-first-run"],
    });
    const newPage = async ({ crossFade = true } = {}) => {
      const context = await browser.newContext({ locale: "de-DE", viewport: { width: 1440, height: 900 } });
      await context.addInitScript((t) => localStorage.setItem("pylo.session-token", t), token);
      await context.addInitScript(`(${benchHelpers})(${framePaint});`);
      // Without view transitions the router changes pages at once: what is left is the screen's own work.
      if (!crossFade) await context.addInitScript(() => delete Document.prototype.startViewTransition);
      return { context, page: await context.newPage() };
    };
    const openWarm = async (path, options) => {
      const opened = await newPage(options);
      await opened.page.goto(`${webUrl}${path}`, { waitUntil: "networkidle" });
      await opened.page.evaluate(() => window.__bench.settled());
      return opened;
    };
    return { apiUrl, webUrl, tileUrl, token, call, newPage, openWarm, close };
  } catch (error) {
    await close();
    throw error;
  }
}

/**
 * In the page: the time of the next frame's paint. Animation-frame callbacks run just before the
 * frame's style, layout and paint; a task posted from one runs once they are done. Self-contained,
 * so that the scripts the benches put into pages carry it as text.
 */
export function framePaint() {
  return new Promise((resolve) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(performance.now());
      channel.port2.postMessage(null);
    }),
  );
}

// In the page, before the app's own scripts, given `framePaint`: keep every answer's resource
// timing (a long session outgrows the default buffer of 250), and the helpers the benches call as
// `window.__bench`.
function benchHelpers(paint) {
  performance.setResourceTimingBufferSize(1_000_000);
  window.__bench = {
    paint,
    /** The paint of the first frame in which `shows()` answers something other than null. */
    whenShown(shows) {
      return new Promise((resolve) => {
        const check = () => {
          const shown = shows();
          if (shown === null || shown === undefined) return;
          observer.disconnect();
          void paint().then((painted) => resolve({ painted, shown }));
        };
        const observer = new MutationObserver(check);
        observer.observe(document.documentElement, { childList: true, subtree: true, characterData: true });
        check();
      });
    },
    /** Once the page has painted a few frames with nothing left to do in between. */
    async settled() {
      for (let i = 0; i < 3; i++) {
        await new Promise((resolve) => requestIdleCallback(resolve, { timeout: 2000 }));
        await paint();
      }
    },
    /** Goes to `path` inside the app: through a link to it on the page, as a user would, or else
     * through the history the router watches. */
    go(path) {
      const link = document.querySelector(`a[href="${path}"]`);
      if (link) return link.click();
      const index = (history.state?.__TSR_index ?? 0) + 1;
      history.pushState({ ...history.state, __TSR_index: index }, "", path);
    },
  };
}

/**
 * From the arrival of `procedure`'s answer to `painted`, in ms: the last answer whose final byte
 * came in before that paint, as the browser's resource timing records it (not when the page's
 * script first got to it, which a busy page delays).
 */
export async function sinceAnswer(page, procedure, painted) {
  const arrived = await page.evaluate(
    ([name, until]) =>
      performance
        .getEntriesByType("resource")
        .filter((e) => e.name.includes(`/rpc/${name}`) && e.responseEnd > 0 && e.responseEnd <= until)
        .map((e) => e.responseEnd)
        .at(-1),
    [procedure, painted],
  );
  if (arrived === undefined) throw new Error(`no answer of ${procedure} before the paint`);
  return painted - arrived;
}

// In the page: the paint of the first frame holding at least `rows` table rows whose first row's
// record (the address of the link in `cell`; names repeat in a large network) is not `previous`;
// answers that address.
export function rowsPainted({ previous = null, rows = 50, cell = "td:nth-child(2) a" }) {
  return window.__bench.whenShown(() => {
    const shown = document.querySelectorAll("tbody tr");
    const first = shown[0]?.querySelector(cell)?.getAttribute("href") ?? null;
    return shown.length < rows || first === null || first === previous ? null : first;
  });
}

/**
 * In an open, settled page: goes to `path` in the app and answers the time from `procedure`'s
 * answer to the first frame showing `rows` rows.
 */
export async function rowsAfterGoing(page, path, procedure, options = {}) {
  const painted = page.evaluate(rowsPainted, options);
  await page.evaluate((to) => window.__bench.go(to), path);
  const result = await painted;
  return { first: result.shown, fromAnswer: await sinceAnswer(page, procedure, result.painted) };
}

/**
 * Presses "next page" until `pages` pages have been shown, from a page showing `shown` first;
 * each time notes from the press, and from `procedure`'s answer, to the next page painted. The
 * press comes from the page itself: Playwright's locators would load its own script into the
 * page's heap on first use and count it as the screen's growth.
 */
export async function pageThrough(page, procedure, pages, shown, figures) {
  for (let p = 1; p < pages; p++) {
    const painted = page.evaluate(rowsPainted, { previous: shown });
    const clicked = await page.evaluate(() => {
      const pressed = performance.now();
      document.querySelector('button[aria-label="Nächste Seite"]').click();
      return pressed;
    });
    const result = await painted;
    figures.fromClick.push(result.painted - clicked);
    figures.fromAnswer.push(await sinceAnswer(page, procedure, result.painted));
    shown = result.shown;
  }
  return shown;
}

/**
 * In a page showing a screen, given `framePaint` and self-contained as it is: once the page is
 * quiet, takes the content of `selector` out, lets it go quiet again, puts the same content back at
 * once as plain HTML and answers the time to its paint. No script of the app runs in it: this is
 * what the engine alone needs on this machine for what the screen shows, the floor under the
 * screen's own figure. The screen's script no longer owns what it showed: measure this last.
 */
export async function plainHtmlPaint(paint, selector) {
  const quiet = async () => {
    for (let i = 0; i < 3; i++) await paint();
    await new Promise((resolve) => setTimeout(resolve, 300));
  };
  await quiet();
  const element = document.querySelector(selector);
  const html = element.innerHTML;
  element.innerHTML = "";
  await quiet();
  const start = performance.now();
  element.innerHTML = html;
  return (await paint()) - start;
}

/**
 * In a fresh settled page, opens `path` as `rowsAfterGoing` does (or with `open(page)`) and
 * answers `plainHtmlPaint` of its main area.
 */
export async function floorAfterGoing(stack, path, procedure, open = (page) => rowsAfterGoing(page, path, procedure)) {
  const { context, page } = await stack.openWarm("/heute", { crossFade: false });
  try {
    await open(page);
    return await page.evaluate(`(${plainHtmlPaint})(${framePaint}, "main")`);
  } finally {
    await context.close();
  }
}

/** The line that prints `plainHtmlPaint`'s figures. */
export const floorLine = (values, screen = "screen") =>
  figureLine(`the same ${screen} as plain HTML -> painted (floor)`, values);

/** A figure's median over its floor's, as it is printed beside the figure. */
export const ratio = (values, floor) => `  ${(median(values) / median(floor)).toFixed(2)}× floor`;

/**
 * The machine's load while a bench measures (other work on it slows every figure): `sample()`
 * notes the one-minute load average, `line()` prints the samples' median and range.
 */
export function loadWatch() {
  const samples = [];
  return {
    sample: () => samples.push(loadavg()[0]),
    line: () =>
      `  load (1 min) while measuring: median ${median(samples).toFixed(1)}, ` +
      `${Math.min(...samples).toFixed(1)}–${Math.max(...samples).toFixed(1)} (${samples.length} samples, ${cpus().length} cores)`,
  };
}

/**
 * Each screen is measured as users see it, with the page cross-fade, and without it. This machine
 * has no GPU, so the browser composites in software, where every frame of the cross-fade costs
 * tens of milliseconds and holds back the frame that shows the answer; with the cross-fade off the
 * figure is the screen's own work.
 */
export const CROSS_FADE = [
  { crossFade: true, label: "" },
  { crossFade: false, label: " (no cross-fade)" },
];

const ms = (v) => `${v.toFixed(1)} ms`;

/** "median …, p95 …" of figures in ms. */
export const summary = (values) =>
  `median ${ms(median(values)).padStart(9)}, p95 ${ms(quantile(values, 0.95)).padStart(9)}  (${values.length})`;

/** One printed figure: what was measured, its summary and, if it has one, its goal. */
export const figureLine = (what, values, goal) =>
  `  ${what}:`.padEnd(62) + summary(values) + (goal ? `  goal ${goal}` : "");
