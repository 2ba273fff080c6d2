// Measures the kanban board in Chromium against the local API server: a list of 500 people in
// four stages. From the list page's answer to the 500 cards painted; while a card is dragged, each
// move over another column until its highlight is painted; a drop until the card is painted in
// its new column. Prints medians and the slowest of each, in ms (a frame is 16 ms).
//
//   node e2e/bench/board-bench.mjs [--runs 3] [--web-dir <built browser client>] [--api-port 3195] [--web-port 5181]

import { randomBytes } from "node:crypto";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { median, option, run, serve, stopGroup, waitFor } from "./support.mjs";

const RUNS = Number(option("--runs", "3"));
const CARDS = 500;
const MOVES = 40;
const API_PORT = Number(option("--api-port", "3195"));
const WEB_PORT = Number(option("--web-port", "5181"));
const apiUrl = `http://localhost:${API_PORT}`;
const webUrl = `http://localhost:${WEB_PORT}`;

// In the page: when the next frame after a change has been painted (see network-bench.mjs).
function nextPaint() {
  return new Promise((resolve) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(performance.now());
      channel.port2.postMessage(null);
    }),
  );
}

// In the page: drag the first card over the columns in turn, timing each highlight; then drop it
// on the last column and time until it is painted there.
async function dragAround({ moves }) {
  const paint = () =>
    new Promise((resolve) =>
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(performance.now());
        channel.port2.postMessage(null);
      }),
    );
  const columns = [...document.querySelectorAll("section[data-group]")];
  const card = columns[0].querySelector("[data-card]");
  const data = new DataTransfer();
  card.dispatchEvent(new DragEvent("dragstart", { bubbles: true, dataTransfer: data }));
  const over = [];
  for (let i = 0; i < moves; i++) {
    const column = columns[(i + 1) % columns.length];
    const start = performance.now();
    column.dispatchEvent(new DragEvent("dragover", { bubbles: true, cancelable: true, dataTransfer: data }));
    over.push((await paint()) - start);
  }
  const target = columns.at(-1);
  const start = performance.now();
  target.dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: data }));
  while (!target.querySelector(`[data-card="${card.dataset.card}"]`)) await paint();
  const drop = (await paint()) - start;
  return { over, drop };
}

async function metrics(cdp) {
  const { metrics: list } = await cdp.send("Performance.getMetrics");
  return Object.fromEntries(list.map((m) => [m.name, m.value]));
}

async function main() {
  const work = await mkdtemp(join(tmpdir(), "pylo-board-bench-"));
  const password = randomBytes(12).toString("base64url");
  const webDir = option("--web-dir", join(work, "web"));
  const api = run(
    "pnpm",
    ["--filter", "api-server", "start"],
    {
      PYLO_API_PORT: String(API_PORT),
      PYLO_API_DB: join(work, "pylo.sqlite"),
      PYLO_API_QUIET: "1",
      PYLO_SEED_PEOPLE: String(CARDS + 100),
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
    const rpc = async (procedure, input) => {
      const res = await fetch(`${apiUrl}/api/v1/rpc/${procedure}`, {
        method: "POST",
        headers: { "content-type": "application/json", authorization: `Bearer ${token}` },
        body: JSON.stringify({ json: input }),
      });
      if (!res.ok) throw new Error(`${procedure}: ${res.status} ${await res.text()}`);
      return (await res.json()).json;
    };

    const { id: listId } = await rpc("lists/create", { name: "Board-Messung", subjectType: "person" });
    const people = await rpc("people/list", { limit: 100, offset: 0, sort: "name" }).then(async (first) => {
      const all = [...first];
      for (let offset = 100; all.length < CARDS; offset += 100) {
        const page = await rpc("people/list", { limit: 100, offset, sort: "name" });
        if (page.length === 0) break;
        all.push(...page);
      }
      return all.slice(0, CARDS);
    });
    for (let i = 0; i < people.length; i += 500) {
      await rpc("lists/addMembers", { listId, subjectIds: people.slice(i, i + 500).map((p) => p.id) });
    }
    for (const name of ["Erstkontakt", "Gespräch", "Angebot", "Zusage"])
      await rpc("lists/createStage", { listId, name });
    const { stages } = await rpc("lists/stages", { listId });
    for (const [i, person] of people.entries()) {
      await rpc("lists/moveToStage", { listId, subjectId: person.id, stageId: stages[i % stages.length].id });
    }
    await rpc("views/create", {
      listId,
      name: "Board",
      defaultLayout: "board",
      layoutConfig: { table: { columns: ["name"] }, board: { title: "name", groupBy: "stage" } },
    });

    browser = await chromium.launch({
      executablePath: process.env.PYLO_CHROMIUM ?? "/usr/bin/chromium",
      args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking", "--no-first-run"],
    });
    const shown = [];
    const over = [];
    const drops = [];
    const script = [];
    const layout = [];
    for (let r = 0; r < RUNS; r++) {
      const context = await browser.newContext({ locale: "de-DE", viewport: { width: 1440, height: 900 } });
      await context.addInitScript((t) => localStorage.setItem("pylo.session-token", t), token);
      const page = await context.newPage();
      // The board asks for the whole list once the view is known; that answer is the one timed.
      const answered = page
        .waitForResponse(
          (res) => res.url().includes("/lists/get") && res.request().postData()?.includes('"limit":2000'),
        )
        .then(() => Date.now());
      await page.goto(`${webUrl}/listen/${listId}`);
      await page.waitForFunction((n) => document.querySelectorAll("[data-card]").length >= n, people.length, {
        polling: "raf",
        timeout: 120_000,
      });
      const painted = await page.evaluate(nextPaint).then(() => Date.now());
      shown.push(painted - (await answered));
      // The browser's own accounting splits the drag's time into script and style/layout work.
      const cdp = await context.newCDPSession(page);
      await cdp.send("Performance.enable");
      const before = await metrics(cdp);
      const result = await page.evaluate(dragAround, { moves: MOVES });
      const after = await metrics(cdp);
      script.push(((after.ScriptDuration - before.ScriptDuration) * 1000) / (MOVES + 1));
      layout.push(
        ((after.LayoutDuration + after.RecalcStyleDuration - before.LayoutDuration - before.RecalcStyleDuration) *
          1000) /
          (MOVES + 1),
      );
      over.push(...result.over);
      drops.push(result.drop);
      await context.close();
    }
    const ms = (v) => `${v.toFixed(1)} ms`;
    console.log(`kanban board, ${people.length} cards in ${stages.length} stages, ${RUNS} runs`);
    console.log(
      `  lists.get answer -> cards painted:       median ${ms(median(shown))}   max ${ms(Math.max(...shown))}`,
    );
    console.log(`  drag over a column -> highlight painted: median ${ms(median(over))}   max ${ms(Math.max(...over))}`);
    console.log(`  of a move or drop, script (median run):  ${ms(median(script))}`);
    console.log(`  of a move or drop, style and layout:     ${ms(median(layout))}`);
    console.log(
      `  drop -> card painted in its column:      median ${ms(median(drops))}   max ${ms(Math.max(...drops))}`,
    );
  } finally {
    await browser?.close();
    server?.close();
    stopGroup(api);
    await new Promise((r) => setTimeout(r, 500));
    await rm(work, { recursive: true, force: true });
  }
}

await main();
