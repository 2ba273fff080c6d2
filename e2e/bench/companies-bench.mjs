// Measures the companies screen in Chromium against the local API server with 5,000 companies:
// from the answer of companies.list to 50 rows painted, from the next page's answer (and from
// pressing "next page") to that page painted, and from a company profile's answer to its header
// painted, the profile opened from the list as a user does. Prints medians and the slowest runs.
//
//   node e2e/bench/companies-bench.mjs [--runs 5] [--pages 10]

import { median, option, pageThrough, rowsPainted, sinceAnswer, startStack } from "./support.mjs";

const RUNS = Number(option("--runs", "5"));
const PAGES = Number(option("--pages", "10"));
const COMPANIES = 5000;

// In the page: opens the first row's company as a user does (its name opens the side panel, the
// panel's button the profile) and resolves with the time the first frame showing the profile's
// title is painted.
async function openFirstCompany() {
  const link = document.querySelector("tbody tr td:nth-child(2) a");
  const name = link.textContent;
  link.click();
  const profileButton = () =>
    [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Profil öffnen");
  while (!profileButton()) await new Promise((r) => setTimeout(r, 20));
  return new Promise((resolve) => {
    const done = () => {
      if (document.querySelector("h1")?.textContent !== name) return;
      observer.disconnect();
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(performance.now());
        channel.port2.postMessage(null);
      });
    };
    const observer = new MutationObserver(done);
    observer.observe(document.body, { childList: true, subtree: true, characterData: true });
    profileButton().click();
  });
}

async function main() {
  const stack = await startStack({ seed: { PYLO_SEED_COMPANIES: String(COMPANIES) } });
  try {
    const { count } = await stack.call("companies/total", { scope: "mein" });
    const first = [];
    const next = { fromAnswer: [], fromClick: [] };
    const profile = [];
    for (let r = 0; r < RUNS; r++) {
      const { context, page } = await stack.newPage();
      await page.goto(`${stack.webUrl}/companies?sort=name`);
      const initial = await page.evaluate(rowsPainted, {});
      first.push(await sinceAnswer(page, "companies/list", initial.painted));
      await pageThrough(page, "companies/list", PAGES, initial.first, next);
      profile.push(await sinceAnswer(page, "companies/get", await page.evaluate(openFirstCompany)));
      await context.close();
    }
    const ms = (v) => `${v.toFixed(1)} ms`;
    const figure = (values) => `median ${ms(median(values))}, max ${ms(Math.max(...values))}`;
    console.log(`companies screen, ${count} companies in the account, ${RUNS} runs`);
    console.log(`  companies.list answer -> 50 rows painted:  ${figure(first)}  (goal ≤ 50 ms)`);
    console.log(`  next page answer -> page painted:          ${figure(next.fromAnswer)}  (goal ≤ 100 ms)`);
    console.log(`  "next page" pressed -> page painted:       ${figure(next.fromClick)}`);
    console.log(`  companies.get answer -> profile painted:   ${figure(profile)}  (goal ≤ 100 ms)`);
  } finally {
    await stack.close();
  }
}

await main();
