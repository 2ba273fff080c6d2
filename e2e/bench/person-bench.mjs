// Measures the person profile in Chromium against the local API server: a person with 2,000
// interactions (a chat export imported as a user does), 20 stations and a place in three lists,
// opened in the app from a fresh session that has loaded the start page and settled. From the
// answer of people.get to the first frame showing the profile's name and overview, with the page
// cross-fade and without it; and the floor: the profile's main area put in again as plain HTML,
// with no script of the app, to its paint. Prints the medians and 95th percentiles.
//
//   node e2e/bench/person-bench.mjs [--runs 20]

import { busyPerson, NAME, STATIONS } from "./busy-person.mjs";
import {
  CROSS_FADE,
  figureLine,
  floorAfterGoing,
  floorLine,
  loadWatch,
  option,
  ratio,
  sinceAnswer,
  startStack,
} from "./support.mjs";

const RUNS = Number(option("--runs", "20"));

// In the page: the paint of the first frame showing the profile's name and its overview.
function profilePainted(name) {
  return window.__bench.whenShown(() =>
    document.querySelector("h1")?.textContent === name && document.querySelector('[role="tabpanel"] *') ? name : null,
  );
}

/** In an open, settled page: opens the profile at `path` in the app; answers the paint of its first frame. */
async function openProfile(page, path) {
  const painted = page.evaluate(profilePainted, NAME);
  await page.evaluate((to) => window.__bench.go(to), path);
  return (await painted).painted;
}

async function main() {
  const stack = await startStack({ seed: {} });
  try {
    const person = await busyPerson(stack);
    const path = `/personen/${person.id}`;
    const shown = CROSS_FADE.map(() => []);
    const floor = [];
    const load = loadWatch();
    for (let r = 0; r < RUNS; r++) {
      load.sample();
      for (const [i, { crossFade }] of CROSS_FADE.entries()) {
        const { context, page } = await stack.openWarm("/heute", { crossFade });
        shown[i].push(await sinceAnswer(page, "people/get", await openProfile(page, path)));
        await context.close();
      }
      floor.push(await floorAfterGoing(stack, path, "people/get", (page) => openProfile(page, path)));
    }
    console.log(`person profile, ${person.created} interactions imported, ${STATIONS} stations, 3 lists, ${RUNS} runs`);
    for (const [i, { label }] of CROSS_FADE.entries())
      console.log(
        figureLine(`people.get answer -> profile painted${label}`, shown[i], "≤ 100 ms") + ratio(shown[i], floor),
      );
    console.log(floorLine(floor, "profile"));
    console.log(load.line());
  } finally {
    await stack.close();
  }
}

await main();
