import { chromium, type Browser, type BrowserContext, type BrowserContextOptions, type Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach, inject } from "vitest";
import { openDatabase, type Db } from "api-server/test-support";
import { callProcedure, signedInContext, signInDemoUser } from "./session";

export function launchChromium(): Promise<Browser> {
  return chromium.launch({
    executablePath: process.env.PYLO_CHROMIUM ?? "/usr/bin/chromium",
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--no-first-run",
    ],
  });
}

/** A page that records what the console and the page report as errors. */
export async function openPage(context: BrowserContext): Promise<{ page: Page; errors: string[] }> {
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  return { page, errors };
}

/**
 * Chromium and the test server's database, opened before the calling file's tests and closed
 * after them (read the fields inside tests and hooks).
 */
export function chromiumAndDatabase(): { readonly browser: Browser; readonly db: Db } {
  const opened = {} as { browser: Browser; db: Db };
  beforeAll(async () => {
    opened.browser = await launchChromium();
    opened.db = openDatabase(inject("apiDbPath"));
  });
  afterAll(async () => {
    opened.db?.close();
    await opened.browser?.close();
  });
  return opened;
}

/**
 * Chromium and a demo user's session for the calling file's tests, with a fresh signed-in context
 * per test; `rpc` calls as that user (read the fields inside tests and hooks).
 */
export function demoUserInChromium(email: string, contextOptions: BrowserContextOptions) {
  const session = {} as { browser: Browser; token: string; context: BrowserContext };
  beforeAll(async () => {
    session.browser = await launchChromium();
    session.token = await signInDemoUser(inject("apiUrl"), inject("webUrl"), inject("apiDbPath"), email);
  });
  afterAll(async () => session.browser?.close());
  beforeEach(async () => {
    session.context = await signedInContext(session.browser, { token: session.token }, contextOptions);
  });
  afterEach(async () => session.context?.close());
  const rpc = <T>(procedure: string, input: unknown) =>
    callProcedure<T>(inject("apiUrl"), session.token, procedure, input);
  return { session, rpc };
}
