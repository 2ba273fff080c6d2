// Measures the network screen in Chromium against the local API server with 5,000 people:
// from the answer of people.list to 50 rows painted, from pressing "next page" to the next page
// painted, and the JavaScript heap across ten pages (after a full collection, split into compiled
// code and the rest, beside the DOM nodes and event listeners). Prints the medians of several runs.
//
//   node e2e/bench/network-bench.mjs [--runs 5] [--web-dir <built browser client>]

import { randomBytes } from "node:crypto";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { median, option, run, serve, stopGroup, waitFor } from "./support.mjs";

const RUNS = Number(option("--runs", "5"));
const PEOPLE = 5000;
const API_PORT = 3193;
const WEB_PORT = 5179;
const apiUrl = `http://localhost:${API_PORT}`;
const webUrl = `http://localhost:${WEB_PORT}`;

// In the page: note when each people.list answer has fully arrived.
function recordAnswers() {
  window.__answers = [];
  const original = window.fetch.bind(window);
  window.fetch = async (input, init) => {
    const response = await original(input, init);
    const url = input instanceof Request ? input.url : String(input);
    if (url.includes("/people/list")) {
      const copy = response.clone();
      copy.text().then(() => window.__answers.push(performance.now()));
    }
    return response;
  };
}

// In the page: resolves with the time the first frame holding 50 rows, other than `previous`, is
// painted. Animation-frame callbacks run just before that frame's style, layout and paint; a task
// posted from one runs once they are done. (A second animation frame would wait for the frame after.)
function paintedAfter(previous) {
  return new Promise((resolve) => {
    const done = () => {
      const rows = document.querySelectorAll("tbody tr");
      const first = rows[0]?.querySelector("td:nth-child(2) a")?.textContent ?? null;
      if (rows.length < 50 || first === previous) return false;
      observer.disconnect();
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve({ painted: performance.now(), first });
        channel.port2.postMessage(null);
      });
      return true;
    };
    const observer = new MutationObserver(done);
    observer.observe(document.body, { childList: true, subtree: true, characterData: true });
    done();
  });
}

// The bytes of compiled code and its companions (bytecode, machine code, type feedback) in the
// page's heap, from a heap snapshot. They grow while V8 warms up to code it has not run before,
// which tells that growth apart from data the screen keeps.
async function compiledCode(cdp) {
  const chunks = [];
  const collect = ({ chunk }) => chunks.push(chunk);
  cdp.on("HeapProfiler.addHeapSnapshotChunk", collect);
  await cdp.send("HeapProfiler.takeHeapSnapshot", { reportProgress: false });
  cdp.off("HeapProfiler.addHeapSnapshotChunk", collect);
  const { snapshot, nodes } = JSON.parse(chunks.join(""));
  const fields = snapshot.meta.node_fields;
  const type = fields.indexOf("type");
  const size = fields.indexOf("self_size");
  const code = snapshot.meta.node_types[0].indexOf("code");
  let total = 0;
  for (let i = 0; i < nodes.length; i += fields.length) if (nodes[i + type] === code) total += nodes[i + size];
  return total;
}

// Heap in use after a full collection, the compiled-code part of it, and the DOM nodes and event
// listeners (which would grow if rows or their handlers were kept after they leave the page).
async function memory(cdp) {
  await cdp.send("HeapProfiler.collectGarbage");
  const { usedSize } = await cdp.send("Runtime.getHeapUsage");
  const { nodes, jsEventListeners } = await cdp.send("Memory.getDOMCounters");
  return { used: usedSize, code: await compiledCode(cdp), nodes, listeners: jsEventListeners };
}

async function main() {
  const work = await mkdtemp(join(tmpdir(), "pylo-bench-"));
  const password = randomBytes(12).toString("base64url");
  const webDir = option("--web-dir", join(work, "web"));
  const api = run(
    "pnpm",
    ["--filter", "api-server", "start"],
    {
      PYLO_API_PORT: String(API_PORT),
      PYLO_API_DB: join(work, "pylo.sqlite"),
      PYLO_API_QUIET: "1",
      PYLO_SEED_PEOPLE: String(PEOPLE),
      PYLO_DEMO_PASSWORD: password,
      PYLO_API_EXTRA_ORIGINS: webUrl,
    },
    { background: true },
  );
  let server;
  let browser;
  try {
    if (!option("--web-dir")) {
      await run("pnpm", ["--filter", "web", "exec", "vite", "build", "--mode", "browser", "--outDir", webDir], {
        API_BASE: apiUrl,
      });
    }
    await waitFor(`${apiUrl}/api/v1/health`, 180_000);
    server = await serve(webDir, WEB_PORT);
    const signIn = await fetch(`${apiUrl}/api/auth/sign-in/email`, {
      method: "POST",
      headers: { "content-type": "application/json", origin: webUrl },
      body: JSON.stringify({ email: "anna.becker@nordlicht.example", password }),
    });
    const token = signIn.headers.get("set-auth-token");
    const total = await fetch(`${apiUrl}/api/v1/rpc/people/total`, {
      method: "POST",
      headers: { "content-type": "application/json", authorization: `Bearer ${token}` },
      body: JSON.stringify({ json: { networkChannel: "all" } }),
    }).then((r) => r.json());

    browser = await chromium.launch({
      executablePath: process.env.PYLO_CHROMIUM ?? "/usr/bin/chromium",
      args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking", "--no-first-run"],
    });
    const first = [];
    const nextFromAnswer = [];
    const nextFromClick = [];
    const heapGrowth = [];
    const heapAfter = [];
    const codeGrowth = [];
    const nodesBefore = [];
    const nodesAfter = [];
    const listenersBefore = [];
    const listenersAfter = [];
    for (let r = 0; r < RUNS; r++) {
      const context = await browser.newContext({ locale: "de-DE", viewport: { width: 1440, height: 900 } });
      await context.addInitScript((t) => localStorage.setItem("pylo.session-token", t), token);
      await context.addInitScript(recordAnswers);
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await page.goto(`${webUrl}/netzwerk?sort=name`);
      const initial = await page.evaluate(paintedAfter, null);
      const answers = await page.evaluate(() => window.__answers);
      first.push(initial.painted - answers.filter((t) => t <= initial.painted).at(-1));

      const start = await memory(cdp);
      let shown = initial.first;
      for (let p = 1; p < 10; p++) {
        const painted = page.evaluate(paintedAfter, shown);
        // Pressed from the page itself: Playwright's locators would load its own script into the
        // page's heap on first use and count it as the screen's growth.
        const clicked = await page.evaluate(() => {
          const pressed = performance.now();
          document.querySelector('button[aria-label="Nächste Seite"]').click();
          return pressed;
        });
        const result = await painted;
        const pageAnswers = await page.evaluate(() => window.__answers);
        nextFromClick.push(result.painted - clicked);
        nextFromAnswer.push(result.painted - pageAnswers.filter((t) => t <= result.painted).at(-1));
        shown = result.first;
      }
      const end = await memory(cdp);
      heapAfter.push(end.used);
      heapGrowth.push(end.used - start.used);
      codeGrowth.push(end.code - start.code);
      nodesBefore.push(start.nodes);
      nodesAfter.push(end.nodes);
      listenersBefore.push(start.listeners);
      listenersAfter.push(end.listeners);
      await context.close();
    }
    const ms = (v) => `${v.toFixed(1)} ms`;
    const mb = (v) => `${(v / 1048576).toFixed(2)} MB`;
    console.log(`network screen, ${total.json.count} people in the account, ${RUNS} runs (medians)`);
    console.log(`  people.list answer -> 50 rows painted:   ${ms(median(first))}`);
    console.log(`  next page answer -> page painted:        ${ms(median(nextFromAnswer))}`);
    console.log(`  "next page" pressed -> page painted:     ${ms(median(nextFromClick))}`);
    console.log(`  JS heap after ten pages:                 ${mb(median(heapAfter))}`);
    console.log(`  JS heap growth, page 1 -> page 10:       ${mb(median(heapGrowth))}`);
    console.log(`    of it compiled code (V8 warming up):   ${mb(median(codeGrowth))}`);
    console.log(
      `    of it other (data):                    ${mb(median(heapGrowth.map((g, i) => g - codeGrowth[i])))}`,
    );
    console.log(`  DOM nodes, page 1 -> page 10:            ${median(nodesBefore)} -> ${median(nodesAfter)}`);
    console.log(`  JS event listeners, page 1 -> page 10:   ${median(listenersBefore)} -> ${median(listenersAfter)}`);
  } finally {
    await browser?.close();
    server?.close();
    stopGroup(api);
    await new Promise((r) => setTimeout(r, 500));
    await rm(work, { recursive: true, force: true });
  }
}

await main();
