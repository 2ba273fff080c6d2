// The browser tests' layout sweep in the program's own window, for the desktop end-to-end tests:
// drives the test's WebDriver session of the program (signed in as the demo user) through every
// visit at each window size and prints the faults found as one line of JSON.
//
//   tsx desktop/layout-sweep.ts <session address> <API address> <session token> <WxH>...
import { allVisits } from "../browser/layoutSweep/routes";
import { report, sweepRecords, sweepVisit, type StateFaults, type SweepDriver } from "../browser/layoutSweep/sweep";
import { callProcedure } from "../browser/session";

const [session, apiUrl, token, ...sizes] = process.argv.slice(2);
if (!token || sizes.length === 0) throw new Error("usage: layout-sweep.ts <session> <api url> <token> <WxH>...");

async function webdriver(method: string, path: string, body?: unknown): Promise<unknown> {
  const response = await fetch(session + path, {
    method,
    headers: { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = (await response.json()) as { value: unknown };
  if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(answer.value)}`);
  return answer.value;
}

const driver: SweepDriver = {
  open: async (path) => void (await webdriver("POST", "/url", { url: `pylo-app://localhost${path}` })),
  // The functions come as their source; a bundler's name helper, where it left one, is a no-op here.
  run: async (fn, arg) =>
    (await webdriver("POST", "/execute/sync", {
      script: `var __name = (f) => f; return (${fn.toString()})(arguments[0]);`,
      args: [arg ?? null],
    })) as never,
};

const records = await sweepRecords((procedure, input) => callProcedure(apiUrl!, token, procedure, input));
const faults: string[] = [];
for (const size of sizes) {
  const [width, height] = size.split("x").map(Number);
  await webdriver("POST", "/window/rect", { width, height });
  const results: StateFaults[] = [];
  // The sign-in pages need a window without the session; the browser sweep covers them.
  for (const visit of allVisits().filter((v) => !v.signedOut)) {
    results.push(...(await sweepVisit(driver, visit, records, "de")));
  }
  faults.push(...report(results, `${width}×${height} de`));
}
console.log(JSON.stringify({ faults }));
