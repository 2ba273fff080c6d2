// Measures the companies screen in Chromium against the local API server with 5,000 companies,
// each run in a fresh session that has loaded the start page and settled: from the answer of
// companies.list to 50 rows painted once the screen is opened from the sidebar, from the next
// page's answer (and from pressing "next page") to that page painted, and from a company
// profile's answer to its header painted, opened from the list as a user does; with the page
// cross-fade and without it; and the floor: the screen's main area put in again as plain HTML,
// with no script of the app, to its paint. Prints the medians and 95th percentiles.
//
//   node e2e/bench/companies-bench.mjs [--runs 10] [--pages 10]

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
  sinceAnswer,
  startStack,
} from "./support.mjs";

const RUNS = Number(option("--runs", "10"));
const PAGES = Number(option("--pages", "10"));
const COMPANIES = 5000;

// In the page: opens the first row's company as a user does (its name opens the side panel, the
// panel's button the profile) and answers the paint of the first frame showing the profile's title.
async function openFirstCompany() {
  const link = document.querySelector("tbody tr td:nth-child(2) a");
  const name = link.textContent;
  link.click();
  const profileButton = () =>
    [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Profil öffnen");
  while (!profileButton()) await window.__bench.paint();
  const shown = window.__bench.whenShown(() => (document.querySelector("h1")?.textContent === name ? name : null));
  profileButton().click();
  return (await shown).painted;
}

async function main() {
  const stack = await startStack({ seed: { PYLO_SEED_COMPANIES: String(COMPANIES) } });
  try {
    const { count } = await stack.call("companies/total", { scope: "mein" });
    const figures = CROSS_FADE.map(() => ({ first: [], next: { fromAnswer: [], fromClick: [] }, profile: [] }));
    const floor = [];
    const load = loadWatch();
    for (let r = 0; r < RUNS; r++) {
      load.sample();
      for (const [i, { crossFade }] of CROSS_FADE.entries()) {
        const { first, next, profile } = figures[i];
        const { context, page } = await stack.openWarm("/heute", { crossFade });
        const opened = await rowsAfterGoing(page, "/companies", "companies/list");
        first.push(opened.fromAnswer);
        await pageThrough(page, "companies/list", PAGES, opened.first, next);
        profile.push(await sinceAnswer(page, "companies/get", await page.evaluate(openFirstCompany)));
        await context.close();
      }
      floor.push(await floorAfterGoing(stack, "/companies", "companies/list"));
    }
    console.log(`companies screen, ${count} companies in the account, ${RUNS} runs`);
    for (const [i, { label }] of CROSS_FADE.entries()) {
      const { first, next, profile } = figures[i];
      console.log(
        figureLine(`companies.list answer -> 50 rows painted${label}`, first, "≤ 50 ms") + ratio(first, floor),
      );
      console.log(figureLine(`next page answer -> page painted${label}`, next.fromAnswer, "≤ 100 ms"));
      console.log(figureLine(`"next page" pressed -> page painted${label}`, next.fromClick));
      console.log(figureLine(`companies.get answer -> profile painted${label}`, profile, "≤ 100 ms"));
    }
    console.log(floorLine(floor));
    console.log(load.line());
  } finally {
    await stack.close();
  }
}

await main();
