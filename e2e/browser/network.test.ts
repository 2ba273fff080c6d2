import type { Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";
import { openPage, demoUserInChromium } from "./chromium";
import { repoRoot } from "./processes";

// The network screen in the browser build against the real server and its demo data. Changes are
// made as the second demo user, so the first user's numbers stay as the seed left them.

const webUrl = inject("webUrl");
const JONAS = "jonas.weber@nordlicht.example";

const { session, rpc } = demoUserInChromium(JONAS, { locale: "de-DE", viewport: { width: 1440, height: 900 } });

const header = (page: Page) => page.getByText(/^[\d.]+ Personen$/).first();
const countOf = async (page: Page) => Number((await header(page).textContent())!.split(" ")[0]!.replace(/\./g, ""));
const rowNames = (page: Page) => page.locator("tbody tr td:nth-child(2) a").allTextContents();
const searchParam = (page: Page, name: string) => new URL(page.url()).searchParams.get(name);

async function openNetwork(path = "/netzwerk") {
  const { page, errors } = await openPage(session.context);
  await page.goto(webUrl + path);
  await header(page).waitFor();
  return { page, errors };
}

describe("network screen", () => {
  it("is where a signed-in user lands, with the count the server gives", async () => {
    const { page, errors } = await openNetwork("/");
    await page.waitForURL(/\/netzwerk$/);
    const total = await rpc<{ count: number }>("people/total", { networkChannel: "all" });
    await expect.poll(() => countOf(page)).toBe(total.count);
    expect(await page.locator("tbody tr").count()).toBe(Math.min(50, total.count));
    expect(errors).toEqual([]);
  });

  it("narrows by search text and by a facet, and sorts", async () => {
    const { page } = await openNetwork();
    const all = await countOf(page);

    const first = (await rowNames(page))[0]!;
    const lastName = first.split(" ").at(-1)!;
    await page.getByRole("combobox").fill(lastName);
    await page.keyboard.press("Enter");
    await expect.poll(() => searchParam(page, "search")).toBe(lastName);
    await expect.poll(() => countOf(page)).toBeLessThan(all);
    expect((await rowNames(page)).length).toBeGreaterThan(0);
    await page.getByRole("button", { name: "Filter entfernen" }).click();
    await expect.poll(() => countOf(page)).toBe(all);

    await page.getByRole("button", { name: /^Tags/ }).first().click();
    const dialog = page.getByRole("dialog", { name: "Tags" });
    const tag = (await dialog.getByRole("option").first().textContent())!.trim();
    await dialog.getByRole("option").first().click();
    await page.keyboard.press("Escape");
    await expect.poll(() => searchParam(page, "tags")).toContain(tag);
    await expect.poll(() => countOf(page)).toBeLessThan(all);
    const tagged = await page
      .locator("tbody tr")
      .evaluateAll((rows, t) => rows.every((r) => r.textContent!.includes(t)), tag);
    expect(tagged).toBe(true);

    await page.getByRole("button", { name: /^Sortieren/ }).click();
    await page.getByRole("menuitemradio", { name: "Name (A–Z)" }).click();
    await expect.poll(() => searchParam(page, "sort")).toBe("name");
    await expect
      .poll(async () => {
        const names = await rowNames(page);
        return names.length > 1 && names.every((n, i) => i === 0 || names[i - 1]!.localeCompare(n, "de") <= 0);
      })
      .toBe(true);
  });

  it("says where a page past the end is, leads back to the last page, and says when nothing matches", async () => {
    const total = (await rpc<{ count: number }>("people/total", { networkChannel: "all" })).count;
    const { page, errors } = await openNetwork("/netzwerk?offset=10000");
    const grouped = new Intl.NumberFormat("de-DE").format(total);
    await expect.poll(() => page.getByText(`Keine Einträge ab 10.001 — ${grouped} insgesamt`).count()).toBe(1);
    await expect
      .poll(() => page.getByText("Keine Personen gefunden — ändere die Suche oder die Filter.").count())
      .toBe(1);
    await page.getByRole("button", { name: "Vorherige Seite" }).click();
    const lastPage = Math.floor((total - 1) / 50) * 50;
    await expect.poll(() => searchParam(page, "offset")).toBe(lastPage === 0 ? null : String(lastPage));
    await expect.poll(() => page.locator("tbody tr").count()).toBe(total - lastPage);

    await page.getByRole("combobox").fill("zzzz-niemand-heißt-so");
    await page.keyboard.press("Enter");
    await expect
      .poll(() => page.getByText("Keine Personen gefunden — ändere die Suche oder die Filter.").count())
      .toBe(1);
    await page.screenshot({ path: `${repoRoot}e2e/artifacts/network-empty-1440-de.png`, fullPage: true });
    expect(errors).toEqual([]);
  });

  it("keeps the selection of page 1 on page 2, and pages with a history entry", async () => {
    const { page } = await openNetwork("/netzwerk?sort=name");
    const firstName = (await rowNames(page))[0]!;
    await page.getByRole("checkbox", { name: `${firstName} auswählen` }).click();
    await page.getByRole("button", { name: "Nächste Seite" }).click();
    await expect.poll(() => searchParam(page, "offset")).toBe("50");
    await expect.poll(async () => (await rowNames(page))[0]).not.toBe(firstName);
    const secondName = (await rowNames(page))[0]!;
    await page.getByRole("checkbox", { name: `${secondName} auswählen` }).click();
    await expect.poll(() => page.getByRole("toolbar").textContent()).toContain("2 ausgewählt");
    await page.goBack();
    await expect.poll(() => searchParam(page, "offset")).toBeNull();
    expect(await page.getByRole("checkbox", { name: `${firstName} auswählen` }).getAttribute("aria-checked")).toBe(
      "true",
    );
  });

  it("tags the selection in bulk and adds it to a list; the table shows the change", async () => {
    const { page } = await openNetwork("/netzwerk?sort=name");
    const names = (await rowNames(page)).slice(0, 2);
    for (const name of names) await page.getByRole("checkbox", { name: `${name} auswählen` }).click();

    await page.getByRole("button", { name: "Tag hinzufügen" }).click();
    await page.getByRole("menuitemradio", { name: "Mentor" }).click();
    await page.getByText('Tag „Mentor" auf 2 Personen angewendet.').waitFor();
    for (const name of names) {
      await expect.poll(() => page.locator("tbody tr", { hasText: name }).first().textContent()).toContain("Mentor");
    }
    // Tagging keeps the selection.
    expect(await page.getByRole("toolbar").textContent()).toContain("2 ausgewählt");

    const before = (await rpc<{ name: string; size: number }[]>("lists/list", { filter: "all" })).find(
      (l) => l.name === "Recruiting Pipeline",
    )!;
    await page.getByRole("button", { name: "Zu Liste hinzufügen" }).click();
    await page.getByRole("menuitemradio", { name: "Recruiting Pipeline" }).click();
    const toastText = page.getByText(/zu „Recruiting Pipeline“ hinzugefügt\./);
    await toastText.waitFor();
    const added = Number((await toastText.textContent())!.split(" ")[0]);
    const after = (await rpc<{ name: string; size: number }[]>("lists/list", { filter: "all" })).find(
      (l) => l.name === "Recruiting Pipeline",
    )!;
    expect(after.size).toBe(before.size + added);
    // Adding to a list clears the selection; the sidebar's list size follows.
    await expect
      .poll(() => page.getByRole("toolbar", { includeHidden: true }).getAttribute("aria-hidden"))
      .toBe("true");
  });

  it("asks through confirm before deleting, and deletes only after yes", async () => {
    const { page } = await openNetwork("/netzwerk?sort=name");
    const total = await countOf(page);
    const name = (await rowNames(page))[0]!;
    await page.getByRole("button", { name: `Aktionen für ${name}` }).click();
    await page.getByRole("menuitemradio", { name: "Löschen" }).click();
    const dialog = page.getByRole("alertdialog").or(page.getByRole("dialog"));
    await expect.poll(() => dialog.textContent()).toContain(`„${name}“ löschen?`);
    await dialog.getByRole("button", { name: "Abbrechen" }).click();
    expect(await countOf(page)).toBe(total);

    await page.getByRole("button", { name: `Aktionen für ${name}` }).click();
    await page.getByRole("menuitemradio", { name: "Löschen" }).click();
    await dialog.getByRole("button", { name: "Löschen" }).click();
    await page.getByText("1 Kontakt gelöscht.").waitFor();
    await expect.poll(() => countOf(page)).toBe(total - 1);
    expect(await rowNames(page)).not.toContain(name);
  });

  it("switching the scope to the team shows the team's records and whose they are", async () => {
    const { page } = await openNetwork();
    const own = await countOf(page);
    await page
      .getByRole("radio", { name: "Team" })
      .or(page.getByRole("button", { name: "Team", exact: true }))
      .first()
      .click();
    await expect.poll(() => searchParam(page, "scope")).toBe("team");
    await page.getByText("Team-Blick:").waitFor();
    await page.getByRole("columnheader", { name: "Gehört zu" }).waitFor();
    const team = await rpc<{ count: number }>("people/total", { networkChannel: "all", scope: "team" });
    await expect.poll(() => countOf(page)).toBe(team.count);
    expect(team.count).not.toBe(own);
    await expect.poll(() => page.locator("tbody").getByText("Auch im Team").count()).toBeGreaterThan(0);
  });

  it("offers delete and share for a colleague's card only together with one of the user's own", async () => {
    const { page } = await openNetwork("/netzwerk?scope=team&sort=name");
    await page.getByRole("columnheader", { name: "Gehört zu" }).waitFor();
    const rowWith = (badge: string) =>
      page.locator("tbody tr", { has: page.getByText(badge, { exact: true }) }).first();
    const bar = page.getByRole("toolbar");
    await rowWith("Team").getByRole("checkbox").click();
    await expect.poll(() => bar.textContent()).toContain("1 ausgewählt");
    await bar.getByRole("button", { name: "Tag hinzufügen" }).waitFor();
    expect(await bar.getByRole("button", { name: "Löschen" }).count()).toBe(0);
    expect(await bar.getByRole("button", { name: "Mit Team teilen" }).count()).toBe(0);
    await rowWith("Auch im Team").getByRole("checkbox").click();
    await bar.getByRole("button", { name: "Löschen" }).waitFor();
    await bar.getByRole("button", { name: "Mit Team teilen" }).waitFor();
  });

  it("opened in the team view, reads the people once and only with the team", async () => {
    const page = await session.context.newPage();
    const reads: { procedure: string; teamAccountId?: string }[] = [];
    page.on("request", (request) => {
      const procedure = /\/rpc\/(people\/(?:list|total))$/.exec(request.url())?.[1];
      const input = request.postDataJSON()?.json;
      // The table's reads, not the sidebar's count (which asks without a channel).
      if (procedure && input?.networkChannel === "all") reads.push({ procedure, teamAccountId: input.teamAccountId });
    });
    await page.goto(`${webUrl}/netzwerk?scope=team`);
    await header(page).waitFor();
    await page.getByRole("columnheader", { name: "Gehört zu" }).waitFor();
    const teams = (await rpc<{ accountId: string; kind: string; active: boolean }[]>("team/myAccounts", {})).filter(
      (a) => a.kind === "team",
    );
    const team = teams.find((t) => t.active) ?? teams[0];
    expect(reads.sort((a, b) => a.procedure.localeCompare(b.procedure))).toEqual([
      { procedure: "people/list", teamAccountId: team!.accountId },
      { procedure: "people/total", teamAccountId: team!.accountId },
    ]);
  });
});
