import type { Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";
import { openPage, demoUserInChromium } from "./chromium";
import { SESSION_TOKEN_KEY, signedInContext, signUpUser } from "./session";

// The signed-in shell and the today screen in the browser build, as the first demo user, who
// only reads: the network tests change data as the second one.

const webUrl = inject("webUrl");
const apiUrl = inject("apiUrl");
const ANNA = "anna.becker@nordlicht.example";

const { session, rpc } = demoUserInChromium(ANNA, { locale: "de-DE", viewport: { width: 1280, height: 800 } });

// What the sync dock test counts in the page.
interface SyncReads {
  syncReads: { started: number; answered: number };
}

const grouped = (n: number) => new Intl.NumberFormat("de-DE").format(n);
// By id: a closed sidebar is hidden from assistive technology, and so from look-ups by role.
const sidebar = (page: Page) => page.locator("#pylo-sidebar");
const entryText = (page: Page, label: string) =>
  sidebar(page)
    .getByRole("link", { name: new RegExp(`^${label}`) })
    .textContent();

async function open(path: string) {
  const { page, errors } = await openPage(session.context);
  await page.goto(webUrl + path);
  await sidebar(page).waitFor();
  return { page, errors };
}

describe("sidebar", () => {
  it("shows the live counts of the scope, German digit grouping, and switches to the team", async () => {
    const { page, errors } = await open("/netzwerk");
    const [people, companies, legal, merges] = await Promise.all([
      rpc<{ count: number }>("people/total", { scope: "mein" }),
      rpc<{ count: number }>("companies/total", { scope: "mein" }),
      rpc<{ count: number }>("legalOrganisations/total", { scope: "mein" }),
      rpc<{ count: number }>("merges/total", {}),
    ]);
    await expect.poll(() => entryText(page, "Alle Personen")).toBe(`Alle Personen${grouped(people.count)}`);
    expect(await entryText(page, "Alle Firmen")).toBe(`Alle Firmen${grouped(companies.count)}`);
    expect(await entryText(page, "Juristische Organisationen")).toBe(
      `Juristische Organisationen${grouped(legal.count)}`,
    );
    expect(await entryText(page, "Dubletten prüfen")).toBe(`Dubletten prüfen${grouped(merges.count)}`);
    // Pinned lists first, by their position.
    const lists = sidebar(page).getByRole("region", { name: "Listen" }).getByRole("link");
    const listNames = (await lists.allTextContents()).filter(Boolean).map((t) => t.replace(/\d+$/, ""));
    expect(listNames.slice(0, 2)).toEqual(["Investoren Seed-Runde", "Kunden DACH"]);
    expect(
      await sidebar(page)
        .getByRole("link", { name: /^Alle Personen/ })
        .getAttribute("aria-current"),
    ).toBe("page");

    await sidebar(page).getByRole("radio", { name: "Team" }).click();
    await page.waitForURL(/scope=team/);
    const teamPeople = await rpc<{ count: number }>("people/total", { scope: "team" });
    await expect.poll(() => entryText(page, "Alle Personen")).toBe(`Alle Personen${grouped(teamPeople.count)}`);
    expect(await page.evaluate(() => localStorage.getItem("pylo.scope"))).toBe("team");
    expect(errors).toEqual([]);
  });

  it("switching the workspace reloads the page and sends its account with every call", async () => {
    const { page } = await open("/heute");
    const [team] = (await rpc<{ accountId: string; name: string; kind: string }[]>("team/myAccounts", {})).filter(
      (a) => a.kind === "team",
    );
    const accountHeaders: (string | undefined)[] = [];
    page.on("request", (request) => {
      if (request.url().includes("/api/v1/rpc/")) accountHeaders.push(request.headers()["x-pylo-account"]);
    });
    await sidebar(page).getByRole("button", { name: team!.name }).click();
    await Promise.all([
      page.waitForEvent("load"),
      page.getByRole("menuitemradio", { name: team!.name, checked: true }).click(),
    ]);
    await page.getByRole("heading", { name: "Heute" }).waitFor();
    await expect.poll(() => accountHeaders.length).toBeGreaterThan(3);
    expect(new Set(accountHeaders)).toEqual(new Set([team!.accountId]));
    expect(
      await page.evaluate(() => [localStorage.getItem("pylo.account"), localStorage.getItem("pylo.scope.team")]),
    ).toEqual([team!.accountId, team!.accountId]);
  });

  it("asks a user without a team to create one instead of switching to the team", async () => {
    await session.context.close();
    const user = await signUpUser(apiUrl, webUrl, "Ohne Team");
    session.context = await signedInContext(session.browser, user, { locale: "de-DE" });
    const { page } = await open("/netzwerk");
    await sidebar(page).getByRole("radio", { name: "Team" }).click();
    const dialog = page.getByRole("alertdialog").or(page.getByRole("dialog"));
    await expect.poll(() => dialog.getByRole("heading").textContent()).toBe("Noch kein Team");
    await dialog.getByRole("button", { name: "Abbrechen" }).click();
    expect(new URL(page.url()).searchParams.get("scope")).toBeNull();
    expect(await sidebar(page).getByRole("radio", { name: "Mein" }).getAttribute("aria-checked")).toBe("true");

    await sidebar(page).getByRole("radio", { name: "Team" }).click();
    await dialog.getByRole("button", { name: "Team gründen" }).click();
    await page.waitForURL(/\/team-start$/);
  });

  it("toggles with Ctrl+B, and on a narrow window lies over the page and closes after navigating", async () => {
    const { page } = await open("/heute");
    await page.keyboard.press("Control+b");
    await expect.poll(() => sidebar(page).getAttribute("aria-hidden")).toBe("true");
    await page.getByRole("button", { name: "Sidebar ausklappen" }).click();
    await expect.poll(() => sidebar(page).getAttribute("aria-hidden")).toBeNull();

    await page.setViewportSize({ width: 700, height: 800 });
    await expect.poll(() => sidebar(page).getAttribute("aria-hidden")).toBe("true");
    await page.getByRole("button", { name: "Sidebar ausklappen" }).click();
    await sidebar(page)
      .getByRole("link", { name: /^Übersicht/ })
      .waitFor();
    await page.getByRole("button", { name: "Berichte" }).click();
    await page.waitForURL(/\/berichte$/);
    await expect.poll(() => sidebar(page).getAttribute("aria-hidden")).toBe("true");
  });
});

describe("command palette", () => {
  it("opens with Ctrl+K, closes with it again, and takes the user to a person", async () => {
    const { page, errors } = await open("/heute");
    const [person] = await rpc<{ id: string; displayName: string }[]>("people/list", {
      scope: "mein",
      networkChannel: "all",
      sort: "interaction",
      limit: 1,
    });
    const palette = page.getByRole("dialog", { name: "Befehlspalette" });
    await page.keyboard.press("Control+k");
    await palette.waitFor();
    await page.keyboard.press("Control+k");
    await palette.waitFor({ state: "detached" });

    await page.keyboard.press("Control+k");
    await page.keyboard.type(person!.displayName);
    await palette.getByRole("option", { name: person!.displayName }).first().waitFor();
    await page.keyboard.press("Enter");
    await page.waitForURL(new RegExp(`/personen/${person!.id}$`));
    await palette.waitFor({ state: "detached" });
    expect(errors).toEqual([]);
  });

  it("matches loosely, says when nothing matches, and opens pages by their mode", async () => {
    const { page } = await open("/netzwerk");
    await sidebar(page).getByRole("button", { name: "Suche oeffnen" }).click();
    const palette = page.getByRole("dialog", { name: "Befehlspalette" });
    await page.keyboard.type("qqxz");
    await palette.getByText("Keine Ergebnisse.").waitFor();
    await page.keyboard.press("Control+a");
    await page.keyboard.type("modus hte");
    await expect.poll(async () => (await palette.getByRole("option").allTextContents())[0]).toBe("Heute");
    await page.keyboard.press("Enter");
    await page.waitForURL(/\/heute$/);
  });
});

describe("sync dock", () => {
  it("shows the running sync, polls every 4 s while visible and not while hidden", async () => {
    const { page } = await openPage(session.context);
    // Counted in the page, where a read starts: nothing in flight can be missed when counting.
    await page.addInitScript(() => {
      const fetchOnce = window.fetch.bind(window);
      const counter = window as unknown as SyncReads;
      counter.syncReads = { started: 0, answered: 0 };
      window.fetch = (input, init) => {
        const url = input instanceof Request ? input.url : String(input);
        if (!url.endsWith("/connections/syncStatus")) return fetchOnce(input, init);
        counter.syncReads.started++;
        return fetchOnce(input, init).finally(() => counter.syncReads.answered++);
      };
    });
    // The page's clock runs on its own until the dock shows, then only as far as the test moves it.
    await page.clock.install();
    await page.goto(webUrl + "/heute");
    const dock = page.getByRole("status").filter({ hasText: "Synchronisiert im Hintergrund …" });
    await dock.waitFor();
    expect(await dock.textContent()).toContain("1.240 von 1.812");
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1_000);
    const counts = () => page.evaluate(() => (window as unknown as SyncReads).syncReads);
    const reads = async () => (await counts()).started;

    // A read still on its way is not asked again, so each step waits for the answer.
    for (let step = 0; step < 3; step++) {
      const before = await reads();
      await expect.poll(async () => (await counts()).answered).toBe(before);
      await page.clock.runFor(4_000);
      expect(await reads()).toBe(before + 1);
    }
    await expect.poll(async () => (await counts()).answered).toBe(await reads());

    // Headless windows never go to the background: the page is told it is hidden instead.
    const setVisibility = (state: "hidden" | "visible") =>
      page.evaluate((value) => {
        Object.defineProperty(document, "visibilityState", { value, configurable: true });
        document.dispatchEvent(new Event("visibilitychange"));
      }, state);
    await setVisibility("hidden");
    const whileVisible = await reads();
    await page.clock.runFor(60_000);
    expect(await reads()).toBe(whileVisible);

    await setVisibility("visible");
    await page.clock.runFor(4_000);
    expect(await reads()).toBeGreaterThan(whileVisible);
  });
});

describe("today screen", () => {
  it("renders its counters, the chart of seven days and the cooling relationships", async () => {
    const { page, errors } = await open("/heute");
    const overview = await rpc<{
      stats: { contactsThisWeek: number };
      contactsByDay: { day: string; count: number }[];
      cooling: { displayName: string }[];
    }>("heute/overview", { locale: "de" });
    const stats = page.getByRole("region", { name: "Kennzahlen" });
    await expect.poll(() => stats.textContent()).toContain(`Kontakte diese Woche${overview.stats.contactsThisWeek}`);

    const chart = page.getByRole("img", { name: "Interaktionen der letzten 7 Tage" });
    await chart.locator("svg").waitFor();
    const labels = await chart.locator("svg text").allTextContents();
    for (const day of ["Mo.", "Di.", "Mi.", "Do.", "Fr.", "Sa.", "So."]) expect(labels).toContain(day);
    // One bar per day, in the accent colour.
    const bars = chart.locator('svg path[fill="#2563eb"]');
    await expect.poll(() => bars.count()).toBe(overview.contactsByDay.length);

    const first = overview.cooling[0]!;
    const row = page.getByRole("link", { name: new RegExp(first.displayName) }).first();
    expect(await row.getByRole("img", { name: /^Score \d+ von 100$|^Noch keine Interaktionen$/ }).count()).toBe(1);
    expect(errors).toEqual([]);
  });

  it("follows the English language for its texts and dates", async () => {
    await session.context.close();
    session.context = await signedInContext(session.browser, { token: session.token }, { locale: "en-US" });
    const { page } = await open("/heute");
    await page.getByRole("heading", { name: "Today" }).waitFor();
    await expect.poll(() => page.locator("[data-locale]").getAttribute("data-locale")).toBe("en");
    const lead = await page.getByText(/compact for today\./).textContent();
    expect(lead).toMatch(/ · (Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday), [A-Z][a-z]+ \d{1,2}$/);
    // The chart's name for assistive technology is English too.
    await page.getByRole("img", { name: "Interactions in the last 7 days" }).waitFor();
  });
});

describe("user menu", () => {
  it("signs out to the sign-in page", async () => {
    await session.context.close();
    const user = await signUpUser(apiUrl, webUrl, "Abmelde Test");
    session.context = await signedInContext(session.browser, user, { locale: "de-DE" });
    const { page } = await open("/heute");
    await page.getByRole("button", { name: "Abmelde Test" }).click();
    // Headed by the address as it is written, not in capitals.
    const heading = page.getByText(user.email, { exact: true });
    expect(await heading.evaluate((e) => getComputedStyle(e).textTransform)).toBe("none");
    await page.getByRole("menuitemradio", { name: "Abmelden" }).click();
    await page.waitForURL(/\/login/);
    expect(await page.evaluate((key) => localStorage.getItem(key), SESSION_TOKEN_KEY)).toBeNull();
  });
});
