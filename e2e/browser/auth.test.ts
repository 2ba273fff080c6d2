import type { BrowserContext, Page } from "playwright-core";
import { afterEach, beforeAll, beforeEach, describe, expect, inject, it } from "vitest";
import { createInvitation, createTeam } from "api-server/test-support";
import { chromiumAndDatabase, openPage } from "./chromium";
import { SESSION_TOKEN_KEY, signedInContext, signUpUser, type TestUser } from "./session";

const webUrl = inject("webUrl");
const apiUrl = inject("apiUrl");
const shared = chromiumAndDatabase();

let context: BrowserContext;

beforeEach(async () => {
  context = await shared.browser.newContext({ locale: "de-DE" });
});

afterEach(async () => {
  await context.close();
});

function pathAndSearch(url: string): string {
  const { pathname, search } = new URL(url);
  return pathname + decodeURIComponent(search);
}

const storedToken = (page: Page) => page.evaluate((key) => localStorage.getItem(key), SESSION_TOKEN_KEY);

async function signInThroughForm(page: Page, user: TestUser) {
  await page.getByLabel("E-Mail").fill(user.email);
  await page.getByLabel("Passwort", { exact: true }).fill(user.password);
  await Promise.all([page.waitForEvent("load"), page.getByRole("button", { name: "Anmelden", exact: true }).click()]);
}

describe("sign-up", () => {
  it("checks the form, then creates the account and opens the signed-in area as a new page", async () => {
    const { page, errors } = await openPage(context);
    await page.goto(`${webUrl}/signup`);
    await expect.poll(() => page.locator("h1").textContent()).toBe("Konto erstellen");

    await page.getByLabel("Name").fill("E");
    await page.getByLabel("E-Mail").fill("kein-adresse");
    await page.getByLabel("Passwort", { exact: true }).fill("kurz");
    await page.getByRole("button", { name: "Konto erstellen" }).click();
    await expect
      .poll(() => page.getByRole("alert").allTextContents())
      .toEqual([
        "Bitte gib deinen Namen ein.",
        "Bitte gib eine gueltige E-Mail-Adresse ein.",
        "Das Passwort braucht mindestens 8 Zeichen.",
      ]);
    expect(await storedToken(page)).toBeNull();

    const email = `neu-${Date.now()}@test.example`;
    await page.getByLabel("Name").fill("Nora Neumann");
    await page.getByLabel("E-Mail").fill(email);
    await page.getByLabel("Passwort", { exact: true }).fill("richtig-geheim-1");
    await Promise.all([page.waitForEvent("load"), page.getByRole("button", { name: "Konto erstellen" }).click()]);
    await page.waitForURL((url) => url.pathname === "/netzwerk");
    await page.getByRole("button", { name: /^Sortieren/ }).waitFor();

    const token = await storedToken(page);
    const session = await fetch(`${apiUrl}/api/auth/get-session`, { headers: { authorization: `Bearer ${token}` } });
    expect((await session.json()).user).toMatchObject({ email, name: "Nora Neumann" });
    expect(errors).toEqual([]);
  });

  it.each([
    {
      reason: "in German",
      locale: "de-DE",
      labels: { email: "E-Mail", password: "Passwort", submit: "Konto erstellen" },
      said: "Für diese E-Mail-Adresse gibt es schon ein Konto. Melde dich an oder nimm eine andere Adresse.",
    },
    {
      reason: "in English in the program's words, not the auth library's",
      locale: "en-GB",
      labels: { email: "Email", password: "Password", submit: "Create account" },
      said: "There is already an account for this email address. Sign in or use another address.",
    },
  ])("says an address already registered is taken $reason", async ({ locale, labels, said }) => {
    const existing = await signUpUser(apiUrl, webUrl);
    await context.close();
    context = await shared.browser.newContext({ locale });
    const { page } = await openPage(context);
    await page.goto(`${webUrl}/signup`);
    await page.getByLabel("Name").fill("Noch Jemand");
    await page.getByLabel(labels.email).fill(existing.email);
    await page.getByLabel(labels.password, { exact: true }).fill("noch-ein-passwort");
    await page.getByRole("button", { name: labels.submit }).click();
    await expect.poll(() => page.getByRole("alert").textContent()).toBe(said);
    expect(new URL(page.url()).pathname).toBe("/signup");
    expect(await storedToken(page)).toBeNull();
  });
});

describe("sign-in", () => {
  let user: TestUser;
  beforeAll(async () => {
    user = await signUpUser(apiUrl, webUrl, "Selma Sommer");
  });

  it("a wrong password says so and keeps both fields filled in", async () => {
    const { page } = await openPage(context);
    await page.goto(`${webUrl}/login`);
    await page.getByLabel("E-Mail").fill(user.email);
    await page.getByLabel("Passwort", { exact: true }).fill("falsch-falsch");
    await page.getByRole("button", { name: "Anmelden", exact: true }).click();
    await expect.poll(() => page.getByRole("alert").textContent()).toBe("E-Mail oder Passwort ist falsch.");
    expect(await page.getByLabel("E-Mail").inputValue()).toBe(user.email);
    expect(await page.getByLabel("Passwort", { exact: true }).inputValue()).toBe("falsch-falsch");
    expect(await page.getByRole("button", { name: "Anmelden", exact: true }).isEnabled()).toBe(true);
    expect(await storedToken(page)).toBeNull();
  });

  it("says the server cannot be reached when the sign-in gets no answer, and keeps the form", async () => {
    const { page } = await openPage(context);
    await page.goto(`${webUrl}/login`);
    // The server goes away after the page has loaded: the sign-in request finds nobody.
    await page.route(`${apiUrl}/api/auth/**`, (route) => route.abort("connectionrefused"));
    await page.getByLabel("E-Mail").fill(user.email);
    await page.getByLabel("Passwort", { exact: true }).fill(user.password);
    await page.getByRole("button", { name: "Anmelden", exact: true }).click();
    await expect
      .poll(() => page.getByRole("alert").textContent())
      .toBe("Der Server ist nicht erreichbar. Prüfe deine Verbindung und versuch es erneut.");
    expect(await page.getByLabel("E-Mail").inputValue()).toBe(user.email);
    expect(await page.getByRole("button", { name: "Anmelden", exact: true }).isEnabled()).toBe(true);
    expect(await storedToken(page)).toBeNull();
  });

  it("a signed-out visit asks to sign in and then leads back to the address asked for", async () => {
    const { page, errors } = await openPage(context);
    await page.goto(`${webUrl}/legal-companies?search=nord`);
    await page.waitForURL((url) => url.pathname === "/login");
    expect(new URL(page.url()).searchParams.get("redirect")).toBe("/legal-companies?search=nord");
    // The way to the sign-up page keeps the target.
    expect(await page.getByRole("link", { name: "Registrieren" }).getAttribute("href")).toBe(
      "/signup?redirect=%2Flegal-companies%3Fsearch%3Dnord",
    );

    await signInThroughForm(page, user);
    await page.waitForURL((url) => pathAndSearch(url.href) === "/legal-companies?search=nord");
    await page.getByRole("heading", { name: "Juristische Organisationen" }).waitFor();
    expect(await storedToken(page)).toBeTruthy();
    expect(errors).toEqual([]);
  });

  it.each(["//other.example/x", "https://other.example/", "/\\other.example", "javascript:alert(1)"])(
    "a redirect %s leads to / instead",
    async (redirect) => {
      const { page } = await openPage(context);
      await page.goto(`${webUrl}/login?redirect=${encodeURIComponent(redirect)}`);
      await signInThroughForm(page, user);
      await page.waitForURL((url) => url.pathname === "/netzwerk");
      expect(new URL(page.url()).origin).toBe(webUrl);
    },
  );
});

describe("Google sign-in in the browser build", () => {
  it("leaves for the consent step and comes back signed in at the target", async () => {
    const { page } = await openPage(context);
    await page.goto(`${webUrl}/login?redirect=${encodeURIComponent("/heute")}`);
    await page.getByRole("button", { name: "Weiter mit Google" }).click();
    await page.waitForURL((url) => url.origin === apiUrl && url.pathname === "/dev/google/authorize");
    await page.getByLabel("E-Mail").fill(`greta-${Date.now()}@gmail.example`);
    await page.getByLabel("Name").fill("Greta Lange");
    await page.getByRole("button", { name: "Zulassen" }).click();
    await page.waitForURL((url) => url.origin === webUrl && url.pathname === "/heute");
    await page.locator("main").getByRole("heading", { name: "Heute" }).waitFor();

    // The RPC client sends bearer tokens, so the session has to be in storage, not only a cookie.
    const token = await storedToken(page);
    expect(token).toBeTruthy();
    const accounts = await fetch(`${apiUrl}/api/v1/rpc/team/myAccounts`, {
      method: "POST",
      headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
      body: "{}",
    });
    expect(accounts.status).toBe(200);
    expect((await accounts.json()).json[0].name).toBe("Greta Lange");
  });
});

describe("sign-out", () => {
  it("ends the session at the server and shows the sign-in page within the page", async () => {
    const user = await signUpUser(apiUrl, webUrl, "Olaf Otto");
    const { page, errors } = await openPage(context);
    await page.goto(`${webUrl}/login`);
    await signInThroughForm(page, user);
    await page.waitForURL((url) => url.pathname === "/netzwerk");
    const token = await storedToken(page);

    await page.evaluate(() => ((window as unknown as { marker: boolean }).marker = true));
    // Sign-out sits in the user menu behind the avatar, named after the user.
    await page.getByRole("button", { name: "Olaf Otto" }).click();
    await page.getByRole("menuitemradio", { name: "Abmelden" }).click();
    await page.waitForURL((url) => pathAndSearch(url.href) === "/login");
    expect(await page.evaluate(() => (window as unknown as { marker?: boolean }).marker)).toBe(true);
    expect(await storedToken(page)).toBeNull();
    const session = await fetch(`${apiUrl}/api/auth/get-session`, { headers: { authorization: `Bearer ${token}` } });
    expect(await session.json()).toBeNull();

    await page.goto(`${webUrl}/heute`);
    await page.waitForURL((url) => url.pathname === "/login");
    expect(errors).toEqual([]);
  });
});

describe("invitation", () => {
  let owner: TestUser;
  let guest: TestUser;
  let teamId: string;

  beforeAll(async () => {
    [owner, guest] = await Promise.all([
      signUpUser(apiUrl, webUrl, "Hanna Brandt"),
      signUpUser(apiUrl, webUrl, "Gero Gast"),
    ]);
    teamId = createTeam(shared.db, "Brandt & Partner", owner.userId);
  });

  beforeEach(async () => {
    await context.close();
    context = await signedInContext(shared.browser, guest, { locale: "de-DE" });
  });

  it("shows a valid invitation and joins the team", async () => {
    const token = createInvitation(shared.db, teamId, owner.userId, { role: "member" });
    const { page, errors } = await openPage(context);
    await page.goto(`${webUrl}/einladung/${token}`);
    await expect.poll(() => page.getByText("Du trittst als Mitglied bei.").count()).toBe(1);
    expect(await page.locator("h1 + p").textContent()).toBe("Brandt & Partner");
    expect(await page.getByText(/^läuft ab am \d+\. \S+ \d{4}$/).count()).toBe(1);

    await page.getByRole("button", { name: "Beitreten" }).click();
    await expect.poll(() => page.getByText("Du bist jetzt Mitglied von Brandt & Partner.").count()).toBe(1);
    const member = shared.db
      .prepare("SELECT role FROM account_member WHERE account_id = ? AND user_id = ?")
      .get(teamId, guest.userId) as { role: string } | undefined;
    expect(member?.role).toBe("member");

    await Promise.all([page.waitForEvent("load"), page.getByRole("button", { name: "Zum Team" }).click()]);
    await page.waitForURL((url) => url.pathname === "/netzwerk");
    expect(errors).toEqual([]);
  });

  it.each([
    { name: "used", opts: { used: true }, text: "Diese Einladung wurde schon verwendet." },
    { name: "expired", opts: { expiresInMs: -60_000 }, text: "Diese Einladung ist abgelaufen." },
    { name: "unknown", opts: null, text: "Diese Einladung gibt es nicht." },
  ])("an $name invitation says so and offers no join button", async ({ opts, text }) => {
    const token = opts ? createInvitation(shared.db, teamId, owner.userId, opts) : "gibt-es-nicht";
    const { page } = await openPage(context);
    await page.goto(`${webUrl}/einladung/${token}`);
    await expect.poll(() => page.getByText(text).count(), { timeout: 10_000 }).toBe(1);
    expect(await page.getByRole("button", { name: "Beitreten" }).count()).toBe(0);
  });

  it("a signed-out visit leads through the sign-in back to the invitation", async () => {
    const token = createInvitation(shared.db, teamId, owner.userId, { role: "owner" });
    await context.close();
    context = await shared.browser.newContext({ locale: "de-DE" });
    const { page } = await openPage(context);
    await page.goto(`${webUrl}/einladung/${token}`);
    await page.waitForURL((url) => url.pathname === "/login");
    expect(new URL(page.url()).searchParams.get("redirect")).toBe(`/einladung/${token}`);
    await signInThroughForm(page, guest);
    await page.waitForURL((url) => url.pathname === `/einladung/${token}`);
    await expect.poll(() => page.getByText("Du trittst als Eigentümer bei.").count()).toBe(1);
  });
});
