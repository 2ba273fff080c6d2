// Measures the map screen against the local API server with 5,000 people: places.mapMarkers on the
// server (the round trip on loopback, an upper bound of the server's time), and in Chromium the time
// from the answer's arrival to the markers drawn as clusters and painted: once reached from another
// screen through the sidebar, as a user gets there, and once as the first page loaded, where the
// shell's own start-up shares the time. Prints medians and the 95th percentile of several runs.
//
//   node e2e/bench/map-bench.mjs [--runs 5] [--calls 30]

import { median, option, quantile, sinceAnswer, startStack } from "./support.mjs";

const RUNS = Number(option("--runs", "5"));
const CALLS = Number(option("--calls", "30"));
const PEOPLE = 5200;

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
  const stack = await startStack({ seed: { PYLO_SEED_PEOPLE: String(PEOPLE) }, tiles: true });
  try {
    const call = async () => {
      const started = performance.now();
      const answer = await stack.call("places/mapMarkers", { scope: "mein" });
      return { ms: performance.now() - started, answer };
    };
    const { answer } = await call();
    const markers = answer.people.length + answer.companies.length;
    for (let i = 0; i < 3; i++) await call();
    const serverTimes = [];
    for (let i = 0; i < CALLS; i++) serverTimes.push((await call()).ms);

    let clusters = 0;
    // One run: a fresh session, `open` brings up the map; the time from the last answer before the
    // paint to the paint.
    const drawnAfter = async (open) => {
      const { context, page } = await stack.newPage();
      const result = await open(page);
      clusters = result.clusters;
      const drawn = await sinceAnswer(page, "places/mapMarkers", result.painted);
      await context.close();
      return drawn;
    };
    const fromSidebar = async (page) => {
      await page.goto(`${stack.webUrl}/`, { waitUntil: "networkidle" });
      const painted = page.evaluate(clustersPainted);
      await page.click('a[href="/map"]');
      return painted;
    };
    const firstPage = async (page) => {
      await page.goto(`${stack.webUrl}/map?scope=mein`);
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
    await stack.close();
  }
}

await main();
