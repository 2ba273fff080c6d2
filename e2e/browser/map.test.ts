import { randomUUID } from "node:crypto";
import type { BrowserContext, Page } from "playwright-core";
import { afterEach, describe, expect, inject, it } from "vitest";
import { personalAccountOf } from "api-server/test-support";
import { chromiumAndDatabase, openPage } from "./chromium";
import { callProcedure, signedInContext, signInDemoUser, signUpUser, type TestUser } from "./session";

// The map screen in the browser build: the real map library over the local tile stand-in, fed by
// the real server.

const webUrl = inject("webUrl");
const apiUrl = inject("apiUrl");
const tileUrl = inject("tileUrl");
const shared = chromiumAndDatabase();

let context: BrowserContext;

afterEach(async () => context?.close());

async function openMap(token: string, locale: "de-DE" | "en-US" = "de-DE") {
  context = await signedInContext(shared.browser, { token }, { locale, viewport: { width: 1440, height: 900 } });
  const { page, errors } = await openPage(context);
  await page.goto(`${webUrl}/map`);
  return { page, errors };
}

const loadedTiles = (page: Page) =>
  page
    .locator("img.leaflet-tile-loaded")
    .evaluateAll((tiles) => tiles.map((t) => (t as HTMLImageElement).src).filter((src) => src.length > 0));

/** A new user whose own account holds one person and one company in two towns. */
async function userWithTwoPlaces(personName: string): Promise<TestUser & { personId: string }> {
  const user = await signUpUser(apiUrl, webUrl, "Karten Nutzerin");
  const home = personalAccountOf(shared.db, user.userId);
  const personId = randomUUID();
  shared.db
    .prepare(
      "INSERT INTO person (id, home_account_id, display_name, location, created_at, updated_at) VALUES (?, ?, ?, 'Berlin', ?, ?)",
    )
    .run(personId, home, personName, Date.now(), Date.now());
  shared.db
    .prepare(
      "INSERT INTO company (id, home_account_id, name, hq_city, hq_country, created_at) VALUES (?, ?, 'Kranich GmbH', 'Hamburg', 'DE', ?)",
    )
    .run(randomUUID(), home, Date.now());
  return { ...user, personId };
}

describe("map screen", () => {
  it("draws the demo network as clusters over the stand-in's tiles, with the answer's counts", async () => {
    const token = await signInDemoUser(apiUrl, webUrl, inject("apiDbPath"), "anna.becker@nordlicht.example");
    const answer = await callProcedure<{ people: unknown[]; companies: unknown[] }>(
      apiUrl,
      token,
      "places/mapMarkers",
      { scope: "mein" },
    );
    expect(answer.people.length).toBeGreaterThan(0);
    const { page, errors } = await openMap(token);
    await page.getByRole("button", { name: `Personen (${answer.people.length})` }).waitFor();
    await page.getByRole("button", { name: `Firmen (${answer.companies.length})` }).waitFor();
    await page.locator(".marker-cluster").first().waitFor();
    await expect.poll(async () => (await loadedTiles(page)).length).toBeGreaterThan(0);
    expect((await loadedTiles(page)).every((src) => src.startsWith(`${tileUrl}/`))).toBe(true);
    expect(await page.getByText(/^Noch keine Orte/).count()).toBe(0);
    // The toggles' swatches give the kinds' colours; a cluster may hold both kinds, so it is grey.
    const clusterColours = await page
      .locator(".marker-cluster, .marker-cluster div")
      .evaluateAll((cs) => cs.map((c) => getComputedStyle(c).backgroundColor));
    const notGrey = clusterColours.filter((c) => {
      const [r, g, b] = c.match(/\d+/g)!.map(Number);
      return Math.max(r!, g!, b!) - Math.min(r!, g!, b!) > 32;
    });
    expect(notGrey).toEqual([]);

    // Both kinds off: the start view and the note over the map, the counts unchanged.
    await page.getByRole("button", { name: /^Personen/ }).click();
    await page.getByRole("button", { name: /^Firmen/ }).click();
    await page.getByText(/^Noch keine Orte auf der Karte/).waitFor();
    expect(await page.locator(".marker-cluster, .leaflet-marker-icon").count()).toBe(0);
    await page.getByRole("button", { name: `Personen (${answer.people.length})`, pressed: false }).waitFor();
    await expect.poll(async () => (await loadedTiles(page)).some((src) => src.includes("/4/"))).toBe(true);
    expect(errors).toEqual([]);
  });

  it("opens the person whose marker is clicked", async () => {
    const user = await userWithTwoPlaces("Greta <Gast> & Co");
    const { page, errors } = await openMap(user.token, "en-US");
    await page.getByRole("button", { name: "People (1)" }).waitFor();
    await page.getByRole("button", { name: "Companies (1)" }).waitFor();
    const marker = page.locator('.leaflet-marker-icon[title="Greta <Gast> & Co"]');
    await marker.waitFor();
    await marker.click();
    await page.waitForURL(`${webUrl}/personen/${user.personId}`);
    expect(errors).toEqual([]);
  });

  it("fits a single marker at zoom 12", async () => {
    const user = await userWithTwoPlaces("Ida Einzeln");
    const { page } = await openMap(user.token);
    await page.getByRole("button", { name: /^Firmen/ }).click();
    await expect.poll(async () => (await loadedTiles(page)).some((src) => src.includes("/12/"))).toBe(true);
    expect(await page.locator(".leaflet-marker-icon").count()).toBe(1);
  });
});
