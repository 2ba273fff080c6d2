// Measures the network screen in Chromium against the local API server with 5,000 people:
// from the answer of people.list to 50 rows painted, from pressing "next page" to the next page
// painted, and the JavaScript heap across ten pages (after a full collection, split into compiled
// code and the rest, beside the DOM nodes and event listeners). Prints the medians of several runs.
//
//   node e2e/bench/network-bench.mjs [--runs 5]

import { median, option, pageThrough, rowsPainted, sinceAnswer, startStack } from "./support.mjs";

const RUNS = Number(option("--runs", "5"));
const PEOPLE = 5000;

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
  const stack = await startStack({ seed: { PYLO_SEED_PEOPLE: String(PEOPLE) } });
  try {
    const total = await stack.call("people/total", { networkChannel: "all" });
    const first = [];
    const next = { fromAnswer: [], fromClick: [] };
    const heapGrowth = [];
    const heapAfter = [];
    const codeGrowth = [];
    const nodesBefore = [];
    const nodesAfter = [];
    const listenersBefore = [];
    const listenersAfter = [];
    for (let r = 0; r < RUNS; r++) {
      const { context, page } = await stack.newPage();
      const cdp = await context.newCDPSession(page);
      await page.goto(`${stack.webUrl}/netzwerk?sort=name`);
      const initial = await page.evaluate(rowsPainted, {});
      first.push(await sinceAnswer(page, "people/list", initial.painted));

      const start = await memory(cdp);
      await pageThrough(page, "people/list", 10, initial.first, next);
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
    console.log(`network screen, ${total.count} people in the account, ${RUNS} runs (medians)`);
    console.log(`  people.list answer -> 50 rows painted:   ${ms(median(first))}`);
    console.log(`  next page answer -> page painted:        ${ms(median(next.fromAnswer))}`);
    console.log(`  "next page" pressed -> page painted:     ${ms(median(next.fromClick))}`);
    console.log(`  JS heap after ten pages:                 ${mb(median(heapAfter))}`);
    console.log(`  JS heap growth, page 1 -> page 10:       ${mb(median(heapGrowth))}`);
    console.log(`    of it compiled code (V8 warming up):   ${mb(median(codeGrowth))}`);
    console.log(
      `    of it other (data):                    ${mb(median(heapGrowth.map((g, i) => g - codeGrowth[i])))}`,
    );
    console.log(`  DOM nodes, page 1 -> page 10:            ${median(nodesBefore)} -> ${median(nodesAfter)}`);
    console.log(`  JS event listeners, page 1 -> page 10:   ${median(listenersBefore)} -> ${median(listenersAfter)}`);
  } finally {
    await stack.close();
  }
}

await main();
