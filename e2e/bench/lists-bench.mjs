// Measures the list workspace in Chromium against the local API server with 20,000 people and a
// Smart List whose rule selects about half of them, each run in a fresh session that has loaded
// the start page and settled: from the answer of lists.get to 50 members painted once the list is
// opened in the app, and from the next page's answer (and from pressing "next page") to that page
// painted; with the page cross-fade and without it; and the floor: the screen's main area put in
// again as plain HTML, with no script of the app, to its paint. Prints the medians and 95th
// percentiles.
//
//   node e2e/bench/lists-bench.mjs [--runs 10] [--pages 5]

import { smartList } from "./smart-list.mjs";
import {
  CROSS_FADE,
  figureLine,
  floorAfterGoing,
  floorLine,
  loadWatch,
  option,
  pageThrough,
  ratio,
  rowsAfterGoing,
  startStack,
} from "./support.mjs";

const RUNS = Number(option("--runs", "10"));
const PAGES = Number(option("--pages", "5"));
const PEOPLE = 20_000;

async function main() {
  const stack = await startStack({ seed: { PYLO_SEED_PEOPLE: String(PEOPLE) } });
  try {
    const id = await smartList(stack);
    const { size } = await stack.call("lists/get", { id, limit: 50, offset: 0 });
    const figures = CROSS_FADE.map(() => ({ first: [], next: { fromAnswer: [], fromClick: [] } }));
    const floor = [];
    const load = loadWatch();
    for (let r = 0; r < RUNS; r++) {
      load.sample();
      for (const [i, { crossFade }] of CROSS_FADE.entries()) {
        const { first, next } = figures[i];
        const { context, page } = await stack.openWarm("/heute", { crossFade });
        const opened = await rowsAfterGoing(page, `/listen/${id}`, "lists/get");
        first.push(opened.fromAnswer);
        await pageThrough(page, "lists/get", PAGES, opened.first, next);
        await context.close();
      }
      floor.push(await floorAfterGoing(stack, `/listen/${id}`, "lists/get"));
    }
    console.log(`list workspace, ${PEOPLE} people, Smart List of ${size} members, ${RUNS} runs`);
    for (const [i, { label }] of CROSS_FADE.entries()) {
      const { first, next } = figures[i];
      console.log(figureLine(`lists.get answer -> 50 members painted${label}`, first, "≤ 50 ms") + ratio(first, floor));
      console.log(figureLine(`next page answer -> page painted${label}`, next.fromAnswer));
      console.log(figureLine(`"next page" pressed -> page painted${label}`, next.fromClick));
    }
    console.log(floorLine(floor));
    console.log(load.line());
  } finally {
    await stack.close();
  }
}

await main();
