import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, inject, it } from "vitest";
import { launchChromium, openPage } from "./chromium";
import { callProcedure, signedInContext, signInDemoUser, signUpUser } from "./session";

// The screens at common window sizes, measured by element boxes: the first demo user has a sync
// running, so the sync dock is on screen; nothing here changes data.

const webUrl = inject("webUrl");
const apiUrl = inject("apiUrl");
const ANNA = "anna.becker@nordlicht.example";

let browser: Browser;
let token: string;
let context: BrowserContext | undefined;

beforeAll(async () => {
  browser = await launchChromium();
  token = await signInDemoUser(apiUrl, webUrl, inject("apiDbPath"), ANNA);
});
afterAll(async () => browser?.close());
afterEach(async () => {
  await context?.close();
  context = undefined;
});

async function open(path: string, width: number, height: number, locale = "de-DE"): Promise<Page> {
  context = await signedInContext(browser, { token }, { locale, viewport: { width, height } });
  const { page } = await openPage(context);
  await page.goto(webUrl + path);
  return page;
}

interface Box {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

const intersects = (a: Box, b: Box) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

const SIZES = [
  { width: 1440, height: 900 },
  { width: 1280, height: 800 },
  { width: 900, height: 700 },
];

describe("people table", () => {
  it.each(
    SIZES.flatMap((size) =>
      [
        // At 1280 the filter rail stands beside the table, which gives up place and tags for it.
        { path: "/netzwerk", columns: size.width >= 1440 ? 7 : 5 },
        { path: "/netzwerk?sort=name", columns: size.width >= 1440 ? 7 : 5 },
        // In team scope the owners' column comes in; the place column gives way for it.
        { path: "/netzwerk?scope=team", columns: size.width >= 1440 ? 7 : size.width >= 1280 ? 6 : 5 },
      ].map((c) => ({ ...size, ...c })),
    ),
  )("fits at $width×$height on $path with $columns columns", async ({ width, height, path, columns }) => {
    const page = await open(path, width, height);
    await page.locator("tbody tr td:last-child button").first().waitFor();
    const measured = await page.evaluate(() => {
      const scroller = document.querySelector("table")!.parentElement!;
      const box = scroller.getBoundingClientRect();
      const menus = [...document.querySelectorAll("tbody tr td:last-child button")].map((b) =>
        b.getBoundingClientRect(),
      );
      return {
        overflow: scroller.scrollWidth - scroller.clientWidth,
        menus: menus.length,
        menusOutside: menus.filter((m) => m.left < box.left || m.right > box.right).length,
        tableRight: box.right,
        viewport: window.innerWidth,
        columns: document.querySelectorAll("thead th").length,
      };
    });
    expect(measured.overflow).toBe(0);
    expect(measured.menus).toBeGreaterThan(0);
    expect(measured.menusOutside).toBe(0);
    expect(measured.tableRight).toBeLessThanOrEqual(measured.viewport);
    expect(measured.columns).toBe(columns);
  });
});

describe("other record tables", () => {
  // No table box scrolls sideways and every row menu stays inside it; columns give way instead.
  it.each(
    SIZES.flatMap((size) =>
      [
        // The demo companies have no type, industry, stage or activity: those columns go first.
        { path: "/companies", columns: size.width >= 1440 ? 8 : size.width >= 1280 ? 7 : 4 },
        { path: "/legal-companies", columns: size.width >= 1280 ? 7 : 3 },
        { path: "/listen", columns: size.width >= 1280 ? 6 : 5 },
      ].map((c) => ({ ...size, ...c })),
    ),
  )("fit at $width×$height on $path with $columns columns", async ({ width, height, path, columns }) => {
    const page = await open(path, width, height);
    await page.locator("main table tbody tr").first().waitFor();
    const measured = await page.evaluate(() => {
      const table = document.querySelector("main table")!;
      const scroller = table.parentElement!;
      const box = scroller.getBoundingClientRect();
      const menus = [...table.querySelectorAll("tbody tr td:last-child button")].map((b) => b.getBoundingClientRect());
      return {
        overflow: scroller.scrollWidth - scroller.clientWidth,
        menusOutside: menus.filter((m) => m.left < box.left || m.right > box.right).length,
        columns: table.querySelectorAll("thead th").length,
      };
    });
    expect(measured).toEqual({ overflow: 0, menusOutside: 0, columns });
  });
});

describe("bulk-action bar and sync dock", () => {
  it.each(
    [...SIZES, { width: 801, height: 700 }].flatMap((size) =>
      ["de-DE", "en-US"].map((locale) => ({ ...size, locale })),
    ),
  )("never overlap at $width×$height ($locale)", async ({ width, height, locale }) => {
    const page = await open("/netzwerk?sort=name", width, height, locale);
    await page.locator("tbody tr td:last-child button").first().waitFor();
    const boxes = page.locator("tbody tr td:first-child button");
    await boxes.nth(0).click();
    await boxes.nth(1).click();
    await page.locator("[data-sync-dock]").waitFor();
    // The bar slides in; measure once it stands still.
    await page.waitForFunction(() => getComputedStyle(document.querySelector("[role=toolbar]")!).opacity === "1");
    const { bar, dock, rows } = await page.evaluate(() => {
      const toolbar = document.querySelector("[role=toolbar]")!;
      const box = (e: Element) => {
        const r = e.getBoundingClientRect();
        return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
      };
      // One row: the bar is less than twice as tall as its tallest item.
      const tallest = Math.max(...[...toolbar.children].map((c) => (c as HTMLElement).offsetHeight));
      const rows = toolbar.clientHeight < 2 * tallest ? 1 : 2;
      return { bar: box(toolbar), dock: box(document.querySelector("[data-sync-dock]")!), rows };
    });
    expect(intersects(bar, dock)).toBe(false);
    expect(bar.right).toBeLessThanOrEqual(width);
    if (width >= 900) expect(rows).toBe(1);
  });
});

describe("the frame's gutter", () => {
  it("every screen starts at the same left edge, the frame's", async () => {
    const page = await open("/netzwerk", 1440, 900);
    // The first box of each screen: the search box of the people, the titles elsewhere.
    const screens: [string, string][] = [
      ["/netzwerk", "main [role=search]"],
      ["/heute", "main h1"],
      ["/companies", "main h1"],
      ["/listen", "main h1"],
      ["/settings/konten", "main h1"],
      ["/settings/sprache", "main h1"],
    ];
    const edges: number[] = [];
    for (const [path, selector] of screens) {
      await page.goto(webUrl + path);
      const target = page.locator(selector).first();
      await target.waitFor();
      edges.push(Math.round((await target.boundingBox())!.x));
    }
    const gutter = await page
      .locator("main")
      .evaluate((m) => Math.round(m.getBoundingClientRect().left + parseFloat(getComputedStyle(m).paddingLeft)));
    expect(edges).toEqual(screens.map(() => gutter));
  }, 90_000);
});

describe("connected accounts", () => {
  it("the add-account form stays inside its card with a long team name at 900×700", async () => {
    const user = await signUpUser(apiUrl, webUrl, "Lena Langname");
    // The longest name a team may have.
    const name =
      "Interdisziplinäre Arbeitsgemeinschaft für Beziehungspflege, Netzwerkentwicklung und Partnerschaften Norddeutschland e.V.";
    const team = await callProcedure<{ id: string }>(apiUrl, user.token, "team/create", { name });
    context = await signedInContext(browser, user, { locale: "de-DE", viewport: { width: 900, height: 700 } });
    const { page } = await openPage(context);
    await page.goto(webUrl + "/settings/konten");
    await page.getByRole("button", { name: "Konto verbinden" }).click();
    // The chosen team also brings the auto-share box and the note under the select.
    await page.locator("main select").selectOption(team.id);
    await page.getByRole("checkbox").nth(1).waitFor();
    const outside = await page.locator("main select").evaluate((select) => {
      const card = select.closest("section")!.getBoundingClientRect();
      return [...select.closest("section")!.querySelectorAll("*")]
        .filter((e) => {
          const r = e.getBoundingClientRect();
          return r.width > 0 && (r.left < card.left - 1 || r.right > card.right + 1);
        })
        .map((e) => `${e.tagName.toLowerCase()} ${e.textContent?.slice(0, 30)}`);
    });
    expect(outside).toEqual([]);
  });
});
