import { probeLayout, runSweepStep, type LayoutFault, type SweepStep } from "./probe";
import { PANELS, type Locale, type SweepRecords, type Visit } from "./routes";

// The sweep's walk over the visits, the same for Chromium (Playwright) and the program's window
// (WebDriver): a driver only opens addresses and runs the probe's functions in the page.

export interface SweepDriver {
  /** Loads the app at `path` (an address within the app) and waits for the document. */
  open(path: string): Promise<void>;
  /** Runs `fn` in the page with `arg` and answers its result. */
  run<A, R>(fn: (arg: A) => R, arg: A): Promise<R>;
}

export interface StateFaults {
  state: string;
  faults: LayoutFault[];
}

/** Calls the API as the demo user. */
export type Rpc = <T>(procedure: string, input: unknown) => Promise<T>;

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
// Page transitions, bars and panels fade or slide in within this.
const SETTLE_MS = 200;

function present(selector: string): boolean {
  // Not while the last screen is still there (a screen is made anew for each path).
  if (document.querySelector("[data-sweep-left]")) return false;
  return [...document.querySelectorAll(selector)].some((e) => e.getClientRects().length > 0);
}

function tabs(): string[] {
  return [...document.querySelectorAll("main [role=tablist] [role=tab]")].map((t) => (t.textContent ?? "").trim());
}

async function until(driver: SweepDriver, check: () => Promise<boolean>, what: string, timeoutMs = 15_000) {
  const end = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await pause(50);
  }
}

function shownInstead(): string {
  const main = document.querySelector("main");
  const text = (main ?? document.body).textContent ?? "";
  return `at ${location.pathname}${location.search}: ${main ? "" : "no main, "}"${text.replace(/\s+/g, " ").slice(0, 240)}"`;
}

/** Moves the app to `path` as its own links do; a fresh load where the screen must start anew. */
async function go(driver: SweepDriver, path: string, fresh: boolean) {
  const moved = !fresh && (await driver.run(navigateInApp, path));
  if (!moved) await driver.open(path);
}

function navigateInApp(path: string): boolean {
  // The screen is made anew only for another path: the same path with other search loads afresh.
  if (!document.querySelector("main") || new URL(path, location.href).pathname === location.pathname) return false;
  // Whatever the last visit left open closes as Escape closes it.
  for (let i = 0; i < 2; i++) {
    document.activeElement?.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
  }
  document.querySelector("main")?.firstElementChild?.setAttribute("data-sweep-left", "");
  history.pushState(history.state, "", path);
  dispatchEvent(new PopStateEvent("popstate", { state: history.state }));
  return true;
}

/** Opens one visit and measures each state it shows: its screen, or each of its tabs. */
export async function sweepVisit(
  driver: SweepDriver,
  visit: Visit,
  records: SweepRecords,
  locale: Locale,
): Promise<StateFaults[]> {
  const states: StateFaults[] = [];
  try {
    await go(driver, visit.path(records), !!visit.steps);
    // Eight window sizes and languages load screens side by side against one API server.
    await until(driver, () => driver.run(present, visit.ready), visit.ready, 30_000);
    await pause(SETTLE_MS);
    for (const step of visit.steps ?? []) {
      const done: SweepStep =
        "click" in step && typeof step.text === "object" ? { ...step, text: step.text[locale] } : (step as SweepStep);
      await until(driver, () => driver.run(runSweepStep, done), JSON.stringify(done));
      await pause(SETTLE_MS);
    }
  } catch (error) {
    // A screen that never shows what the visit looks for is reported with the others, with what it shows instead.
    const shown = await driver.run(shownInstead, undefined).catch(() => "");
    return [
      { state: visit.name, faults: [{ kind: "not-shown", what: visit.name, detail: `${String(error)}; ${shown}` }] },
    ];
  }
  const measure = async (state: string) => {
    const faults = await driver.run(probeLayout, PANELS);
    if (visit.opened && !(await driver.run(present, visit.opened))) {
      faults.push({ kind: "not-shown", what: visit.opened, detail: "did not open" });
    }
    states.push({ state, faults });
  };
  await measure(visit.name);
  if (visit.everyTab) {
    const labels = await driver.run(tabs, undefined);
    for (let nth = 1; nth < labels.length; nth++) {
      await driver.run(runSweepStep, { click: "main [role=tablist] [role=tab]", nth });
      await pause(SETTLE_MS);
      await measure(`${visit.name} / ${labels[nth]}`);
    }
  }
  return states;
}

/** The records the paths name: demo records, and a board of the sweep's own with long sums. */
export async function sweepRecords(rpc: Rpc): Promise<SweepRecords> {
  const first = async (procedure: string, input: unknown) => (await rpc<{ id: string }[]>(procedure, input))[0]!.id;
  // The demo person with the fullest profile, or (where other tests changed her) the most met one.
  const greta = await rpc<{ id: string; displayName: string }[]>("people/list", {
    search: "Greta Sommerfeld",
    networkChannel: "all",
  });
  const busiest = await rpc<{ id: string }[]>("people/list", { sort: "interactions", limit: 1 });
  const lists = await rpc<{ id: string; kind: string; subjectType: string }[]>("lists/list", { filter: "all" });
  const invite = await rpc<{ token: string }>("team/invite", {});
  return {
    personId: (greta.find((p) => p.displayName === "Greta Sommerfeld") ?? busiest[0]!).id,
    companyId: await first("companies/list", {}),
    legalOrgId: await first("legalOrganisations/list", {}),
    listId: lists.find((l) => l.kind === "static" && l.subjectType === "person")!.id,
    boardListId: await boardList(rpc),
    connectionId: await first("connections/list", {}),
    inviteToken: invite.token,
  };
}

/** A list of people in two stages, its board summing a number field into long figures. */
async function boardList(rpc: Rpc): Promise<string> {
  const { id: listId } = await rpc<{ id: string }>("lists/create", {
    name: "Pipeline mit einem langen Namen für das Board",
    subjectType: "person",
  });
  const people = await rpc<{ id: string }[]>("people/list", { limit: 6 });
  await rpc("lists/addMembers", { listId, subjectIds: people.map((p) => p.id) });
  for (const stage of ["Erstkontakt mit langem Namen", "Angebot"])
    await rpc("lists/createStage", { listId, name: stage });
  const { stages } = await rpc<{ stages: { id: string }[] }>("lists/stages", { listId });
  const field = await rpc<{ id: string }>("customFields/create", {
    subjectType: "person",
    scope: "list",
    listId,
    key: "volumen",
    label: "Volumen",
    dataType: "number",
  });
  for (const [i, person] of people.entries()) {
    await rpc("lists/moveToStage", { listId, subjectId: person.id, stageId: stages[i % 2]!.id });
    await rpc("customFields/setValue", { fieldId: field.id, subjectId: person.id, listId, value: 650_411.52 + i });
  }
  const column = `custom.${field.id}`;
  for (const layout of ["table", "board"] as const) {
    await rpc("views/create", {
      listId,
      name: layout === "table" ? "Tabelle" : "Board",
      defaultLayout: layout,
      layoutConfig: {
        table: { columns: ["name", "company", column], groupBy: null },
        board: { title: "name", groupBy: "stage", sumField: column },
      },
    });
  }
  return listId;
}

/** One line per fault, for a failing test's message. */
export function report(results: readonly StateFaults[], where: string): string[] {
  return results.flatMap(({ state, faults }) =>
    faults.map((f) => `${where} · ${state}: ${f.kind} ${f.what} — ${f.detail}`),
  );
}
