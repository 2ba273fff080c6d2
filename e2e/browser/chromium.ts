import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import { afterAll, beforeAll, inject } from "vitest";
import { openDatabase, type Db } from "api-server/test-support";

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
