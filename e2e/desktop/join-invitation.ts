// A colleague's browser for the desktop program's end-to-end tests: serves the browser build on the
// public address the program's invitation links name, signs a new user up, opens the link in
// Chromium and joins. Prints what the page said as one line of JSON.
//
//   tsx desktop/join-invitation.ts <browser build> <web port> <API address> <invitation link> <screenshot>
import { resolve } from "node:path";
import { launchChromium, openPage } from "../browser/chromium";
import { signedInContext, signUpUser } from "../browser/session";
import { serveStatic } from "../browser/staticServer";

const [webDir, webPort, apiUrl, link, screenshot] = process.argv.slice(2);
if (!screenshot) throw new Error("usage: join-invitation.ts <web dir> <web port> <api url> <link> <screenshot>");

// The server compares the files it serves with a normalised root.
const web = await serveStatic(resolve(webDir!), Number(webPort));
const browser = await launchChromium();
try {
  const guest = await signUpUser(apiUrl!, `http://localhost:${webPort}`, "Gustav Gast");
  const context = await signedInContext(browser, guest, { locale: "de-DE", viewport: { width: 1440, height: 900 } });
  const { page, errors } = await openPage(context);
  await page.goto(link!);
  await page.getByRole("button", { name: "Beitreten" }).click();
  const joined = page.getByText(/^Du bist jetzt Mitglied von /);
  await joined.waitFor({ timeout: 30_000 });
  await page.screenshot({ path: screenshot, fullPage: true });
  console.log(JSON.stringify({ name: guest.name, said: await joined.textContent(), errors }));
} finally {
  await browser.close();
  await new Promise((resolve) => web.close(resolve));
}
