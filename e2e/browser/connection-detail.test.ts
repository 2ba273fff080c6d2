import { randomUUID } from "node:crypto";
import { mkdirSync } from "node:fs";
import { beforeAll, describe, expect, inject, it } from "vitest";
import { chromiumAndDatabase, openPage } from "./chromium";
import { repoRoot } from "./processes";
import { callProcedure, signedInContext, signUpUser } from "./session";

const webUrl = inject("webUrl");
const apiUrl = inject("apiUrl");
const shared = chromiumAndDatabase();
const artifacts = `${repoRoot}e2e/artifacts`;

beforeAll(() => {
  mkdirSync(artifacts, { recursive: true });
});

describe("connection detail and beta settings", () => {
  it("shows a WhatsApp connection's messages, assigns an unknown number and lists the raw data", async () => {
    const user = await signUpUser(apiUrl, webUrl, "Wilma Welle");
    const { agentToken, connectedAccountId } = await callProcedure<{ agentToken: string; connectedAccountId: string }>(
      apiUrl,
      user.token,
      "whatsapp/createLive",
      {},
    );
    const at = (minute: number) => new Date(Date.UTC(2026, 11, 1, 9, minute)).toISOString();
    const delivered = await fetch(`${apiUrl}/api/v1/whatsapp/messages/${connectedAccountId}`, {
      method: "POST",
      headers: { authorization: `Bearer ${agentToken}`, "content-type": "application/json" },
      body: JSON.stringify({
        connectedAccountId,
        messages: [
          {
            externalId: "a",
            chatId: "491715550009@s.whatsapp.net",
            counterpartPhone: "+491715550009",
            counterpartName: "Nora Neu",
            direction: "inbound",
            text: "Hallo Wilma!\nBis morgen.",
            occurredAt: at(1),
          },
          {
            externalId: "b",
            chatId: "88887777666@lid",
            counterpartName: "Lid Lotte",
            direction: "inbound",
            text: null,
            kind: "image",
            occurredAt: at(2),
          },
        ],
      }),
    });
    expect(delivered.status).toBe(200);
    const home = shared.db
      .prepare(
        "SELECT a.id FROM account a JOIN account_member m ON m.account_id = a.id WHERE m.user_id = ? AND a.kind = 'personal'",
      )
      .get(user.userId) as { id: string };
    const personId = randomUUID();
    shared.db
      .prepare(
        "INSERT INTO person (id, home_account_id, display_name, created_at, updated_at) VALUES (?, ?, 'Nora Neumann', 0, 0)",
      )
      .run(personId, home.id);

    const context = await signedInContext(shared.browser, user, {
      locale: "de-DE",
      viewport: { width: 1440, height: 900 },
    });
    const { page, errors } = await openPage(context);
    await page.goto(`${webUrl}/settings/konten/${connectedAccountId}`);
    // Any state but active reads as the accounts list says it: disconnected.
    await expect.poll(() => page.getByText("getrennt", { exact: true }).count()).toBe(1);
    await expect.poll(() => page.getByText("2 Identitäten ohne Person", { exact: false }).count()).toBe(1);
    await expect.poll(() => page.getByText("(image — kein Text gespeichert)").count()).toBe(1);
    await expect.poll(() => page.getByText("2 Beobachtungen, davon 2 aktuell").count()).toBe(1);

    const row = page
      .getByRole("listitem")
      .filter({ hasText: "Nora Neu" })
      .filter({ has: page.getByRole("button", { name: "Zuordnen" }) });
    await row.getByRole("button", { name: "Zuordnen" }).click();
    const input = page.getByPlaceholder("Personen-ID (UUID)");
    await input.fill("keine-uuid");
    await row.getByRole("button", { name: "Zuordnen" }).click();
    // Refused with the reason at the field: the row stays in editing with its input.
    await expect
      .poll(() => row.getByRole("alert").textContent())
      .toBe("Die Personen-ID ist keine UUID — kopiere sie aus der Adresse der Personenseite (…/personen/…).");
    expect(await input.inputValue()).toBe("keine-uuid");
    expect(await input.getAttribute("aria-invalid")).toBe("true");
    await input.fill(` ${personId} `);
    await row.getByRole("button", { name: "Zuordnen" }).click();
    await expect.poll(() => page.getByText("Gespeichert.").count()).toBe(1);
    await expect.poll(() => page.getByText("1 Identität ohne Person", { exact: false }).count()).toBe(1);
    await page.screenshot({ path: `${artifacts}/connection-detail-1440-de.png`, fullPage: true });
    expect(errors.filter((e) => !e.includes("400"))).toEqual([]);
    await context.close();
  });

  it("shows the server's reason for a connection that does not exist", async () => {
    const user = await signUpUser(apiUrl, webUrl, "Udo Unbekannt");
    const context = await signedInContext(shared.browser, user, { locale: "de-DE" });
    const { page } = await openPage(context);
    await page.goto(`${webUrl}/settings/konten/${randomUUID()}`);
    await expect.poll(() => page.getByText("Diese Verbindung gibt es nicht.").count()).toBe(1);
    expect(await page.getByText("Übersicht").count()).toBe(0);
    await context.close();
  });

  it("keeps the beta switch off without Gmail and turns it on with a Gmail account", async () => {
    const user = await signUpUser(apiUrl, webUrl, "Bea Beta");
    const context = await signedInContext(shared.browser, user, {
      locale: "en-GB",
      viewport: { width: 900, height: 700 },
    });
    const { page, errors } = await openPage(context);
    await page.goto(`${webUrl}/settings/beta`);
    const box = page.getByRole("checkbox", { name: "Also use incoming emails for contact creation" });
    await expect.poll(() => page.getByText("Connect a Gmail account under Integrations first.").count()).toBe(1);
    expect(await box.isDisabled()).toBe(true);

    shared.db
      .prepare(
        `INSERT INTO connected_account (id, user_id, provider, status, scopes_json, connected_at)
       VALUES (?, ?, 'google', 'active', '["contacts","gmail"]', 0)`,
      )
      .run(randomUUID(), user.userId);
    await page.reload();
    await expect.poll(() => box.isDisabled()).toBe(false);
    await box.click();
    await expect.poll(() => box.getAttribute("aria-checked")).toBe("true");
    await page.screenshot({ path: `${artifacts}/beta-900-en.png`, fullPage: true });
    const state = await callProcedure(apiUrl, user.token, "connections/gmailContactCreation", {});
    expect(state).toEqual({ hasGmail: true, createFromInbound: true });
    expect(errors).toEqual([]);
    await context.close();
  });
});
