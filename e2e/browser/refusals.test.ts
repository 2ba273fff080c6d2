import { randomUUID } from "node:crypto";
import { describe, expect, inject, it } from "vitest";
import { chromiumAndDatabase, openPage } from "./chromium";
import { callProcedure, signedInContext, signUpUser, type TestUser } from "./session";

// The server's refusals as an English user meets them: said in English, fields by their labels.

const webUrl = inject("webUrl");
const apiUrl = inject("apiUrl");
const shared = chromiumAndDatabase();

function personalAccount(userId: string): string {
  const row = shared.db
    .prepare(
      "SELECT a.id FROM account a JOIN account_member m ON m.account_id = a.id WHERE m.user_id = ? AND a.kind = 'personal'",
    )
    .get(userId) as { id: string };
  return row.id;
}

function addPerson(home: string, name: string): string {
  const id = randomUUID();
  const now = Date.now();
  shared.db
    .prepare("INSERT INTO person (id, home_account_id, display_name, created_at, updated_at) VALUES (?, ?, ?, ?, ?)")
    .run(id, home, name, now, now);
  return id;
}

async function englishPage(user: TestUser) {
  const context = await signedInContext(shared.browser, user, {
    locale: "en-GB",
    viewport: { width: 1440, height: 900 },
  });
  return { context, ...(await openPage(context)) };
}

describe("refusals in English", () => {
  it("a merge the server refuses says why in English", async () => {
    const user = await signUpUser(apiUrl, webUrl, "Enna English");
    const home = personalAccount(user.userId);
    addPerson(home, "Paula Pair");
    const moved = addPerson(home, "Paul Pair");
    const { context, page } = await englishPage(user);
    await page.goto(`${webUrl}/netzwerk`);
    await page.getByRole("checkbox", { name: "Select Paula Pair" }).click();
    await page.getByRole("checkbox", { name: "Select Paul Pair" }).click();
    await page.getByRole("button", { name: "Merge" }).click();
    // Meanwhile the card to be given up has moved into a team: it is no longer the user's own.
    const now = Date.now();
    const team = randomUUID();
    shared.db
      .prepare("INSERT INTO account (id, name, kind, created_by, created_at) VALUES (?, 'Team Pair', 'team', ?, ?)")
      .run(team, user.userId, now);
    shared.db
      .prepare("INSERT INTO account_member (account_id, user_id, role, joined_at) VALUES (?, ?, 'owner', ?)")
      .run(team, user.userId, now);
    shared.db.prepare("UPDATE person SET home_account_id = ? WHERE id = ?").run(team, moved);
    await page.getByRole("menuitemradio", { name: 'Keep "Paula Pair"' }).click();
    await expect.poll(() => page.getByText("You can only merge your own contacts.").count()).toBe(1);
    await context.close();
  });

  it("an unknown connection is named as such in English", async () => {
    const user = await signUpUser(apiUrl, webUrl, "Conny Connection");
    const { context, page } = await englishPage(user);
    await page.goto(`${webUrl}/settings/konten/${randomUUID()}`);
    await expect.poll(() => page.getByText("This connection does not exist.").count()).toBe(1);
    await context.close();
  });

  it("a refused rule names the custom attribute by its label, in English", async () => {
    const user = await signUpUser(apiUrl, webUrl, "Rita Rule");
    const home = personalAccount(user.userId);
    const field = await callProcedure<{ id: string }>(apiUrl, user.token, "customFields/create", {
      subjectType: "person",
      scope: "record",
      key: "contract_end",
      label: "Contract end",
      dataType: "date",
    });
    // Saved before the server checked such values when a rule is saved.
    const rule = { op: "and", children: [{ field: `custom.${field.id}`, op: "eq", value: "tomorrow" }] };
    const listId = randomUUID();
    const now = Date.now();
    shared.db
      .prepare(
        `INSERT INTO list (id, home_account_id, owner_user_id, name, subject_type, kind, rule_json, created_at, updated_at)
         VALUES (?, ?, ?, 'Renewals', 'person', 'dynamic', ?, ?, ?)`,
      )
      .run(listId, home, user.userId, JSON.stringify(rule), now, now);
    const { context, page } = await englishPage(user);
    await page.goto(`${webUrl}/listen/${listId}`);
    await expect
      .poll(() => page.getByText("The condition “Contract end” needs a date as its value.").count())
      .toBeGreaterThan(0);
    expect(await page.getByText(`custom.${field.id}`).count()).toBe(0);
    await context.close();
  });
});
