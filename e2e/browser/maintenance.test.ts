import { randomUUID } from "node:crypto";
import { mkdirSync } from "node:fs";
import { beforeAll, describe, expect, inject, it } from "vitest";
import { chromiumAndDatabase, openPage } from "./chromium";
import { repoRoot } from "./processes";
import { callProcedure, signedInContext, signUpUser } from "./session";

// Duplicates and trash of a fresh user whose people are written straight into the server's database.

const webUrl = inject("webUrl");
const apiUrl = inject("apiUrl");
const shared = chromiumAndDatabase();
const artifacts = `${repoRoot}e2e/artifacts`;

beforeAll(() => {
  mkdirSync(artifacts, { recursive: true });
});

function addPerson(userId: string, name: string, email: string): string {
  const home = shared.db
    .prepare(
      "SELECT a.id FROM account a JOIN account_member m ON m.account_id = a.id WHERE m.user_id = ? AND a.kind = 'personal'",
    )
    .get(userId) as { id: string };
  const id = randomUUID();
  const now = Date.now();
  shared.db
    .prepare("INSERT INTO person (id, home_account_id, display_name, created_at, updated_at) VALUES (?, ?, ?, ?, ?)")
    .run(id, home.id, name, now, now);
  shared.db
    .prepare("INSERT INTO person_email (id, person_id, email, is_primary) VALUES (?, ?, ?, 1)")
    .run(randomUUID(), id, email);
  return id;
}

describe("duplicates and trash", () => {
  it("merges a suggested pair into the kept person, after which no suggestion is left", async () => {
    const user = await signUpUser(apiUrl, webUrl, "Dana Dublette");
    const a = addPerson(user.userId, "Mara Sommer", "mara@sommer.example");
    const b = addPerson(user.userId, "Mara Sommer", "m.sommer@agentur.example");
    const home = shared.db.prepare("SELECT home_account_id AS id FROM person WHERE id = ?").get(a) as { id: string };
    shared.db
      .prepare(
        "INSERT INTO merge_candidate (id, account_id, person_a_id, person_b_id, score, reason) VALUES (?, ?, ?, ?, 0.9, ?)",
      )
      .run(randomUUID(), home.id, a, b, "Gleicher Name");

    const context = await signedInContext(shared.browser, user, {
      locale: "de-DE",
      viewport: { width: 1440, height: 900 },
    });
    const { page, errors } = await openPage(context);
    await page.goto(`${webUrl}/dubletten`);
    await expect.poll(() => page.getByText("1 Vorschlag").count()).toBe(1);
    await page.getByRole("button", { name: /m\.sommer@agentur\.example/ }).click();
    const panel = page.getByRole("complementary", { name: "Zusammenführen" });
    await expect.poll(() => panel.getByText("Name behalten").count()).toBe(1);
    // Swapping keeps the second card's name.
    await panel.getByRole("button", { name: "Richtung tauschen" }).click();
    await expect.poll(() => panel.locator("td").first().textContent()).toBe("Mara Sommer");
    await expect
      .poll(() => panel.locator("tr").nth(1).locator("td").first().textContent())
      .toBe("m.sommer@agentur.example");
    await page.screenshot({ path: `${artifacts}/duplicates-1440-de.png`, fullPage: true });
    await panel.getByRole("button", { name: "Zusammenführen" }).click();
    await expect.poll(() => page.getByText("Personen zusammengeführt.").count()).toBe(1);
    await expect.poll(() => page.getByText("Keine offenen Vorschläge — dein Netzwerk ist aufgeräumt.").count()).toBe(1);
    const kept = shared.db.prepare("SELECT id FROM person WHERE id IN (?, ?) AND deleted_at IS NULL").all(a, b);
    expect(kept).toEqual([{ id: b }]);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("restores a deleted contact from the trash", async () => {
    const user = await signUpUser(apiUrl, webUrl, "Theo Tonne");
    const id = addPerson(user.userId, "Rita Rückkehr", "rita@rueckkehr.example");
    await callProcedure(apiUrl, user.token, "people/remove", { personIds: [id] });

    const context = await signedInContext(shared.browser, user, {
      locale: "en-GB",
      viewport: { width: 900, height: 700 },
    });
    const { page, errors } = await openPage(context);
    await page.goto(`${webUrl}/papierkorb`);
    await expect.poll(() => page.getByText("Rita Rückkehr").count()).toBe(1);
    await expect.poll(() => page.getByText(/rita@rueckkehr\.example · Deleted on \d\d\.\d\d\.\d{4}/).count()).toBe(1);
    await page.screenshot({ path: `${artifacts}/trash-900-en.png`, fullPage: true });
    await page.getByRole("button", { name: "Restore" }).click();
    await expect.poll(() => page.getByText("1 restored — will appear after the next sync.").count()).toBe(1);
    await expect.poll(() => page.getByText("The trash is empty.").count()).toBe(1);
    expect(shared.db.prepare("SELECT deleted_at FROM person WHERE id = ?").get(id)).toEqual({ deleted_at: null });
    expect(errors).toEqual([]);
    await context.close();
  });

  it("says so when an entry left the trash before it was restored here", async () => {
    const user = await signUpUser(apiUrl, webUrl, "Tina Tonne");
    const id = addPerson(user.userId, "Rolf Weg", "rolf@weg.example");
    await callProcedure(apiUrl, user.token, "people/remove", { personIds: [id] });
    const context = await signedInContext(shared.browser, user, {
      locale: "de-DE",
      viewport: { width: 900, height: 700 },
    });
    const { page, errors } = await openPage(context);
    await page.goto(`${webUrl}/papierkorb`);
    await expect.poll(() => page.getByText("Rolf Weg").count()).toBe(1);
    // Restored in another window meanwhile: this page still lists it.
    const [entry] = await callProcedure<{ id: string }[]>(apiUrl, user.token, "people/deleted", {});
    await callProcedure(apiUrl, user.token, "people/restore", { suppressionIds: [entry!.id] });
    await page.getByRole("button", { name: "Wiederherstellen" }).click();
    await expect
      .poll(() => page.getByText("1 nicht wiederhergestellt — nicht mehr in deinem Papierkorb.").count())
      .toBe(1);
    expect(await page.getByText(/wiederhergestellt — erscheint/).count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });
});
