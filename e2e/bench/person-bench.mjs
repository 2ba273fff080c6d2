// Measures the person profile in Chromium against the local API server: a person with 2,000
// interactions (a chat export imported as a user does), 20 stations and a place in three lists,
// opened in the app from a fresh session that has loaded the start page and settled. From the
// answer of people.get to the first frame showing the profile's name and overview, with the page
// cross-fade and without it. Prints the median and 95th percentile.
//
//   node e2e/bench/person-bench.mjs [--runs 20]

import { busyPerson, NAME, STATIONS } from "./busy-person.mjs";
import { CROSS_FADE, figureLine, option, sinceAnswer, startStack } from "./support.mjs";

const RUNS = Number(option("--runs", "20"));

// In the page: the paint of the first frame showing the profile's name and its overview.
function profilePainted(name) {
  return window.__bench.whenShown(() =>
    document.querySelector("h1")?.textContent === name && document.querySelector('[role="tabpanel"] *') ? name : null,
  );
}

async function main() {
  const stack = await startStack({ seed: {} });
  try {
    const person = await busyPerson(stack);
    const shown = CROSS_FADE.map(() => []);
    for (let r = 0; r < RUNS; r++) {
      for (const [i, { crossFade }] of CROSS_FADE.entries()) {
        const { context, page } = await stack.openWarm("/heute", { crossFade });
        const painted = page.evaluate(profilePainted, NAME);
        await page.evaluate((to) => window.__bench.go(to), `/personen/${person.id}`);
        shown[i].push(await sinceAnswer(page, "people/get", (await painted).painted));
        await context.close();
      }
    }
    console.log(`person profile, ${person.created} interactions imported, ${STATIONS} stations, 3 lists, ${RUNS} runs`);
    for (const [i, { label }] of CROSS_FADE.entries())
      console.log(figureLine(`people.get answer -> profile painted${label}`, shown[i], "≤ 100 ms"));
  } finally {
    await stack.close();
  }
}

await main();
