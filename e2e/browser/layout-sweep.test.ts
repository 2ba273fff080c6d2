import { readFile } from "node:fs/promises";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import { launchChromium } from "./chromium";
import { allVisits, ROUTES, routerPaths, type Locale } from "./layoutSweep/routes";
import { report, sweepRecords, sweepVisit, type StateFaults, type SweepDriver } from "./layoutSweep/sweep";
import { callProcedure, signedInContext, signInDemoUser } from "./session";

// Every screen at the window sizes people use, in both languages: nothing scrolls sideways, no
// text is cut without an ellipsis or squeezed to a few letters, no floating layer lies over a
// control, and what a visit opens stays inside the window.

const webUrl = inject("webUrl");
const apiUrl = inject("apiUrl");
const ANNA = "anna.becker@nordlicht.example";

const SIZES = [
  { width: 1280, height: 800 },
  { width: 960, height: 600 },
  { width: 1440, height: 900 },
  { width: 900, height: 700 },
];
const LOCALES: { locale: Locale; browserLocale: string }[] = [
  { locale: "de", browserLocale: "de-DE" },
  { locale: "en", browserLocale: "en-US" },
];

let browser: Browser;
let token: string;
let records: Awaited<ReturnType<typeof sweepRecords>>;

beforeAll(async () => {
  browser = await launchChromium();
  token = await signInDemoUser(apiUrl, webUrl, inject("apiDbPath"), ANNA);
  records = await sweepRecords((procedure, input) => callProcedure(apiUrl, token, procedure, input));
});
afterAll(async () => browser?.close());

function driver(page: Page): SweepDriver {
  return {
    open: async (path) => void (await page.goto(webUrl + path)),
    // Playwright types its page functions by their argument; the sweep's are plain functions of one.
    run: <A, R>(fn: (arg: A) => R, arg: A) => page.evaluate(fn as (arg: unknown) => R, arg),
  };
}

it("knows every route of the app", async () => {
  const tree = await readFile(new URL("../../web/src/app/routeTree.gen.ts", import.meta.url), "utf8");
  expect(Object.keys(ROUTES).sort()).toEqual(routerPaths(tree).sort());
});

describe.concurrent("layout sweep", () => {
  it.each(SIZES.flatMap((size) => LOCALES.map((l) => ({ ...size, ...l }))))(
    "fits at $width×$height ($locale)",
    async ({ width, height, locale, browserLocale }) => {
      const options = { locale: browserLocale, viewport: { width, height } };
      const contexts: BrowserContext[] = [
        await signedInContext(browser, { token }, options),
        await browser.newContext(options),
      ];
      try {
        const [signedIn, signedOut] = await Promise.all(contexts.map((c) => c.newPage()));
        const results: StateFaults[] = [];
        for (const visit of allVisits()) {
          const page = visit.signedOut ? signedOut! : signedIn!;
          results.push(...(await sweepVisit(driver(page), visit, records, locale)));
        }
        expect(report(results, `${width}×${height} ${locale}`)).toEqual([]);
      } finally {
        await Promise.all(contexts.map((c) => c.close()));
      }
    },
    // Catches a hang only: the eight sweeps run side by side, and on a busy machine one took five minutes.
    900_000,
  );
});
