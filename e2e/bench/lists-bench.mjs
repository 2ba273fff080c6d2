// Measures the list workspace in Chromium against the local API server with 20,000 people and a
// Smart List whose rule selects about half of them: from the answer of lists.get to 50 members
// painted, and from the next page's answer (and from pressing "next page") to that page painted.
// Prints medians and the slowest runs.
//
//   node e2e/bench/lists-bench.mjs [--runs 5] [--pages 10]

import { median, option, pageThrough, rowsPainted, sinceAnswer, startStack } from "./support.mjs";

const RUNS = Number(option("--runs", "5"));
const PAGES = Number(option("--pages", "10"));
const PEOPLE = 20_000;

async function main() {
  const stack = await startStack({ seed: { PYLO_SEED_PEOPLE: String(PEOPLE) } });
  try {
    const { id } = await stack.call("lists/create", {
      name: "Enge Kontakte",
      subjectType: "person",
      rule: { op: "and", children: [{ field: "score", op: "gte", value: 50 }] },
    });
    await stack.call("views/create", {
      listId: id,
      name: "Alle",
      defaultLayout: "table",
      layoutConfig: { table: { columns: ["name", "score", "lastInteraction"] }, board: { title: "name" } },
    });
    const { size } = await stack.call("lists/get", { id, limit: 50, offset: 0 });
    const first = [];
    const next = { fromAnswer: [], fromClick: [] };
    for (let r = 0; r < RUNS; r++) {
      const { context, page } = await stack.newPage();
      await page.goto(`${stack.webUrl}/listen/${id}`);
      const initial = await page.evaluate(rowsPainted, {});
      first.push(await sinceAnswer(page, "lists/get", initial.painted));
      await pageThrough(page, "lists/get", PAGES, initial.first, next);
      await context.close();
    }
    const ms = (v) => `${v.toFixed(1)} ms`;
    const figure = (values) => `median ${ms(median(values))}, max ${ms(Math.max(...values))}`;
    console.log(`list workspace, ${PEOPLE} people, Smart List of ${size} members, ${RUNS} runs`);
    console.log(`  lists.get answer -> 50 members painted:   ${figure(first)}  (goal ≤ 50 ms)`);
    console.log(`  next page answer -> page painted:         ${figure(next.fromAnswer)}`);
    console.log(`  "next page" pressed -> page painted:      ${figure(next.fromClick)}`);
  } finally {
    await stack.close();
  }
}

await main();
