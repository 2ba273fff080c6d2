// Load figures of the API server on a large demo network. Starts the real server as a child process
// on a temporary database seeded with PYLO_BENCH_PEOPLE people, signs the first demo user in, then
//   1. runs PYLO_BENCH_CLIENTS keep-alive clients for PYLO_BENCH_SECONDS with a mix of people.list,
//      search.suggest and people.total while a prober on a thread of its own calls the health check
//      every 50 ms;
//      PYLO_BENCH_WRITES percent of the requests are writes as the screens make them (list adds and
//      removals, profile edits, board moves, tags); PYLO_BENCH_WRITERS clients write only, the
//      others read only (e.g. 49 readers and 1 writer);
//   2. times single requests one after another: people.list for every sort and a deep page,
//      search.suggest and heute.overview (median of a few runs each);
//   3. the stall probe: runs each of the long requests (a CSV import of 2,000 rows, a chat export of
//      40,000 messages, the map, deleting and restoring 1,000 cards, a rule with 180 distances, the
//      WhatsApp agent's largest batch) alone
//      while a thread polls the health check every 20 ms, and prints how long the health check waited.
// Prints the figures; it checks nothing.
//
//   pnpm --filter api-server run bench                       # 20,000 people, 50 clients, reads only
//   PYLO_BENCH_WRITES=30 pnpm --filter api-server run bench  # 70 % reads, 30 % writes
//   PYLO_BENCH_WRITERS=1 pnpm --filter api-server run bench  # 49 readers, 1 writer
//   PYLO_BENCH_PEOPLE=100000 PYLO_BENCH_CLIENTS=0 pnpm --filter api-server run bench
//   PYLO_BENCH_DB=/path/pylo.sqlite PYLO_BENCH_PEOPLE=n pnpm --filter api-server run bench  # a copy of a file
//     seeded before with n people and the demo password "bench-passwort-1", upgraded on start

import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Worker } from "node:worker_threads";

const env = (name: string, fallback: number) => Number(process.env[name] ?? fallback);
const PEOPLE = env("PYLO_BENCH_PEOPLE", 20_000);
const CLIENTS = env("PYLO_BENCH_CLIENTS", 50);
const SECONDS = env("PYLO_BENCH_SECONDS", 20);
const WRITES = env("PYLO_BENCH_WRITES", 0);
const WRITERS = env("PYLO_BENCH_WRITERS", 0);
const SEEDED = process.env.PYLO_BENCH_DB;
const PASSWORD = "bench-passwort-1";
const packageDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");

async function startServer(dir: string): Promise<{ url: string; stop: () => void }> {
  if (SEEDED) fs.copyFileSync(SEEDED, path.join(dir, "pylo.sqlite"));
  const child = spawn(process.execPath, ["--import", "tsx", "src/main.ts"], {
    cwd: packageDir,
    env: {
      ...process.env,
      PYLO_API_PORT: "0",
      PYLO_API_DB: path.join(dir, "pylo.sqlite"),
      PYLO_API_QUIET: "1",
      PYLO_SEED_PEOPLE: String(PEOPLE),
      PYLO_DEMO_PASSWORD: PASSWORD,
    },
    stdio: ["ignore", "pipe", "inherit"],
  });
  let output = "";
  const url = await new Promise<string>((resolve, reject) => {
    child.stdout.on("data", (chunk: Buffer) => {
      output += chunk.toString();
      const match = output.match(/listening on (http:\/\/\S+)/);
      if (match) resolve(match[1]!);
    });
    child.once("exit", (code) => reject(new Error(`server exited with ${code}: ${output}`)));
  });
  return { url, stop: () => child.kill("SIGTERM") };
}

async function signIn(url: string): Promise<string> {
  const res = await fetch(`${url}/api/auth/sign-in/email`, {
    method: "POST",
    headers: { "content-type": "application/json", origin: "http://localhost:5174" },
    body: JSON.stringify({ email: "anna.becker@nordlicht.example", password: PASSWORD }),
  });
  const token = res.headers.get("set-auth-token");
  if (!res.ok || !token) throw new Error(`sign-in failed: ${res.status} ${await res.text()}`);
  return token;
}

function call(url: string, token: string, procedure: string, input: unknown): Promise<Response> {
  return fetch(`${url}/api/v1/rpc/${procedure}`, {
    method: "POST",
    headers: { "content-type": "application/json", authorization: `Bearer ${token}` },
    body: JSON.stringify({ json: input }),
  });
}

const percentile = (sorted: number[], p: number) =>
  sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))]! : NaN;
const ms = (n: number) => `${n.toFixed(1)} ms`;

function summary(label: string, samples: number[]): string {
  const sorted = [...samples].sort((a, b) => a - b);
  return `${label.padEnd(22)} n=${String(sorted.length).padStart(6)}  p50 ${ms(percentile(sorted, 50)).padStart(10)}  p99 ${ms(percentile(sorted, 99)).padStart(10)}  max ${ms(sorted.at(-1) ?? NaN).padStart(10)}`;
}

const SORTS = ["interaction", "name", "strength", "interactions"] as const;

/** One request of the mix: mostly list pages, some suggestions and counts. */
function mixedRequest(i: number): [string, string, unknown] {
  const r = i % 10;
  if (r < 6) {
    const sort = SORTS[i % SORTS.length]!;
    return [
      `people.list ${sort}`,
      "people/list",
      { sort, limit: 50, offset: (i % 7) * 50, scope: i % 3 ? "mein" : "team" },
    ];
  }
  if (r < 8) return ["search.suggest", "search/suggest", {}];
  return ["people.total", "people/total", { scope: i % 2 ? "mein" : "team" }];
}

/** What the writes work on: the user's people, one static list with a stage, one tag name. */
interface WriteTargets {
  people: string[];
  listId: string;
  stageId: string;
}

async function answer<T>(res: Promise<Response>, label: string): Promise<T> {
  const r = await res;
  if (!r.ok) throw new Error(`${label}: ${r.status} ${await r.text()}`);
  return ((await r.json()) as { json: T }).json;
}

/** The ids of the user's first `count` people by name, page by page as the client reads them. */
async function somePeople(url: string, token: string, count: number): Promise<{ id: string }[]> {
  const pages = await Promise.all(
    Array.from({ length: Math.ceil(count / 100) }, (_, i) =>
      answer<{ id: string }[]>(
        call(url, token, "people/list", { sort: "name", limit: 100, offset: i * 100 }),
        "people.list",
      ),
    ),
  );
  return pages.flat().slice(0, count);
}

async function writeTargets(url: string, token: string): Promise<WriteTargets> {
  const page = await somePeople(url, token, 200);
  const list = await answer<{ id: string }>(
    call(url, token, "lists/create", { name: `Bench ${Date.now()}`, subjectType: "person" }),
    "lists.create",
  );
  await answer(call(url, token, "lists/createStage", { listId: list.id, name: "Erstgespräch" }), "lists.createStage");
  const stages = await answer<{ stages: { id: string }[] }>(
    call(url, token, "lists/stages", { listId: list.id }),
    "lists.stages",
  );
  await answer(
    call(url, token, "lists/addMembers", { listId: list.id, subjectIds: page.slice(0, 100).map((p) => p.id) }),
    "lists.addMembers",
  );
  return { people: page.map((p) => p.id), listId: list.id, stageId: stages.stages[0]!.id };
}

/** One write as the screens make them, on the people and list of `targets`. */
function writeRequest(i: number, t: WriteTargets): [string, string, unknown] {
  const person = t.people[i % t.people.length]!;
  const member = t.people[i % 100]!;
  switch (i % 6) {
    case 0:
      return ["w lists.addMembers", "lists/addMembers", { listId: t.listId, subjectIds: [person] }];
    case 1:
      return [
        "w lists.removeMembers",
        "lists/removeMembers",
        { listId: t.listId, subjectIds: [t.people[100 + (i % 100)]!] },
      ];
    case 2:
      return ["w people.updateProfile", "people/updateProfile", { id: person, metNote: `Notiz ${i}` }];
    case 3:
      return [
        "w lists.moveToStage",
        "lists/moveToStage",
        { listId: t.listId, subjectId: member, stageId: i % 12 < 6 ? t.stageId : null },
      ];
    case 4:
      return ["w tags.assignMany", "tags/assignMany", { personIds: [person], name: "Bench" }];
    default:
      return ["w tags.unassignMany", "tags/unassignMany", { personIds: [person], name: "Bench" }];
  }
}

/**
 * Calls the health check every 50 ms until `ms` have passed, from a thread of its own: the 50
 * clients keep this thread's event loop busy, and waiting behind them would be the bench's delay,
 * not the server's.
 */
function runProber(url: string, ms: number): Promise<{ times: number[]; failures: string[] }> {
  const code = `
    const { parentPort, workerData } = require("node:worker_threads");
    (async () => {
      const times = [], failures = [];
      // The thread's first call loads its HTTP client; that is not the server's time.
      await (await fetch(workerData.url + "/api/v1/health")).arrayBuffer();
      const end = performance.now() + workerData.ms;
      while (performance.now() < end) {
        const started = performance.now();
        try {
          await (await fetch(workerData.url + "/api/v1/health")).arrayBuffer();
        } catch (error) {
          failures.push(String(error.cause?.code ?? error));
        }
        times.push(performance.now() - started);
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      parentPort.postMessage({ times, failures });
    })();`;
  const worker = new Worker(code, { eval: true, workerData: { url, ms } });
  return new Promise((resolve, reject) => {
    worker.once("message", resolve);
    worker.once("error", reject);
  });
}

async function loadPhase(url: string, token: string, targets: WriteTargets | undefined) {
  const samples = new Map<string, number[]>();
  const health: number[] = [];
  const failures = new Map<string, number>();
  const fail = (why: string) => failures.set(why, (failures.get(why) ?? 0) + 1);
  const end = performance.now() + SECONDS * 1000;
  let counter = 0;
  const client = async (_: unknown, index: number) => {
    const writer = index < WRITERS;
    while (performance.now() < end) {
      const i = counter++;
      const write = targets && (writer || (!WRITERS && (i * 37) % 100 < WRITES));
      const [label, procedure, input] = write ? writeRequest(i, targets) : mixedRequest(i);
      const started = performance.now();
      try {
        const res = await call(url, token, procedure, input);
        await res.arrayBuffer();
        if (!res.ok) fail(`status ${res.status}`);
      } catch (error) {
        fail(String((error as { cause?: { code?: string } }).cause?.code ?? error));
      }
      const took = performance.now() - started;
      samples.set(label, [...(samples.get(label) ?? []), took]);
    }
  };
  const prober = async () => {
    const answer = await runProber(url, end - performance.now());
    health.push(...answer.times);
    for (const why of answer.failures) fail(`health ${why}`);
  };
  const started = performance.now();
  await Promise.all([...Array.from({ length: CLIENTS }, client), prober()]);
  const seconds = (performance.now() - started) / 1000;
  const all = [...samples.values()].flat();
  const reads = [...samples].filter(([label]) => !label.startsWith("w ")).flatMap(([, v]) => v);
  const mix = WRITERS
    ? `${CLIENTS - WRITERS} readers + ${WRITERS} writers`
    : `${100 - WRITES} % reads, ${WRITES} % writes`;
  console.log(
    `\n${CLIENTS} clients (${mix}) for ${seconds.toFixed(1)} s: ${(all.length / seconds).toFixed(0)} requests/s   (goal ≥ 1,000 at 20,000 people, 50 clients)`,
  );
  console.log(summary("all requests", all));
  console.log(`${summary("reads", reads)}   (goal p99 ≤ 150 ms)`);
  for (const [label, values] of [...samples].sort()) console.log(summary(label, values));
  console.log(`${summary("/health during run", health)}   (goal p99 ≤ 50 ms)`);
  if (failures.size) console.log("failed requests:", Object.fromEntries(failures));
}

/** The goal of a single request at 100,000 people, by the start of its label. */
const SINGLE_GOALS: [string, number][] = [
  ["people.list", 50],
  ["search.suggest", 30],
  ["heute.overview", 100],
];

async function singlePhase(url: string, token: string) {
  const cases: [string, string, unknown][] = [
    ...SORTS.map((sort): [string, string, unknown] => [`people.list ${sort}`, "people/list", { sort, limit: 50 }]),
    ...SORTS.map((sort): [string, string, unknown] => [
      `people.list ${sort} deep`,
      "people/list",
      { sort, limit: 50, offset: Math.max(0, PEOPLE - 100) },
    ]),
    ["people.list team", "people/list", { scope: "team", limit: 50 }],
    ["people.list search", "people/list", { search: "mara", limit: 50 }],
    ["people.list search by name", "people/list", { search: "mara", sort: "name", limit: 50 }],
    ["people.list search, no match", "people/list", { search: "qxzv", limit: 50 }],
    ["people.list search, 2 letters", "people/list", { search: "ma", limit: 50 }],
    ["people.total", "people/total", {}],
    ["people.total search", "people/total", { search: "mara" }],
    ["search.suggest", "search/suggest", {}],
    ["heute.overview", "heute/overview", { locale: "de" }],
  ];
  console.log("\nsingle requests (median of 5 after one warm-up):");
  for (const [label, procedure, input] of cases) {
    const times: number[] = [];
    for (let i = 0; i < 6; i++) {
      const started = performance.now();
      const res = await call(url, token, procedure, input);
      await res.arrayBuffer();
      if (!res.ok) throw new Error(`${label}: ${res.status}`);
      if (i > 0) times.push(performance.now() - started);
    }
    times.sort((a, b) => a - b);
    const goal = SINGLE_GOALS.find(([start]) => label.startsWith(start))?.[1];
    console.log(
      `${label.padEnd(30)} ${ms(times[2]!).padStart(10)}${goal ? `   (goal ≤ ${goal} ms at 100,000 people)` : ""}`,
    );
  }
}

/** A chat export of `count` messages between the user and one person. */
function chatExport(count: number): string {
  const lines: string[] = [];
  const start = Date.UTC(2023, 0, 1);
  for (let i = 0; i < count; i++) {
    const d = new Date(start + i * 60_000);
    const two = (n: number) => String(n).padStart(2, "0");
    const stamp = `${two(d.getUTCDate())}.${two(d.getUTCMonth() + 1)}.${String(d.getUTCFullYear()).slice(2)}, ${two(d.getUTCHours())}:${two(d.getUTCMinutes())}:00`;
    lines.push(`[${stamp}] ${i % 2 ? "Anna Becker" : "Bench Kontakt"}: Nachricht Nummer ${i}`);
  }
  return lines.join("\n");
}

/**
 * Polls the health check every 20 ms from a thread of its own while `work` runs, so that a main
 * thread held by one request shows as the health check's wait.
 */
async function probeWhile<T>(url: string, work: () => Promise<T>): Promise<{ result: T; times: number[] }> {
  const code = `
    const { parentPort, workerData } = require("node:worker_threads");
    let stop = false;
    parentPort.once("message", () => (stop = true));
    (async () => {
      const times = [];
      await (await fetch(workerData.url + "/api/v1/health")).arrayBuffer();
      parentPort.postMessage("ready");
      while (!stop) {
        const started = performance.now();
        await (await fetch(workerData.url + "/api/v1/health")).arrayBuffer();
        times.push(performance.now() - started);
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
      parentPort.postMessage(times);
    })();`;
  const worker = new Worker(code, { eval: true, workerData: { url } });
  const messages: unknown[] = [];
  let wake = () => {};
  worker.on("message", (m) => {
    messages.push(m);
    wake();
  });
  const next = async () => {
    while (!messages.length) await new Promise<void>((resolve) => (wake = resolve));
    return messages.shift();
  };
  await next(); // "ready"
  const result = await work();
  worker.postMessage("stop");
  const times = (await next()) as number[];
  await worker.terminate();
  return { result, times };
}

/** Each long request alone, with the health check polled meanwhile. */
async function stallPhase(url: string, token: string) {
  const page = await somePeople(url, token, 1000);
  const list = await answer<{ id: string }>(
    call(url, token, "lists/create", { name: `Import ${Date.now()}`, subjectType: "person" }),
    "lists.create",
  );
  const contact = await answer<{ id: string }>(
    call(url, token, "people/create", { displayName: "Bench Kontakt" }),
    "people.create",
  );
  const places = await answer<{ id: string }[]>(
    call(url, token, "places/autocomplete", { q: "Ham" }),
    "places.autocomplete",
  );
  const distances = Array.from({ length: 9 }, (_, g) => ({
    op: "or",
    children: Array.from({ length: 20 }, (_, i) => ({
      field: "location",
      op: "within_km",
      value: { center_place_id: places[0]!.id, radius_km: 5 + g * 20 + i },
    })),
  }));
  const suppressions = async () =>
    (await answer<{ id: string }[]>(call(url, token, "people/deleted", {}), "people.deleted"))
      .slice(0, 1000)
      .map((d) => d.id);
  const cases: [string, string, () => Promise<unknown>][] = [
    [
      "lists.importRows, 2,000 rows",
      "lists/importRows",
      async () => ({
        listId: list.id,
        rows: Array.from({ length: 2000 }, (_, i) => ({
          name: `Import Person ${i}`,
          email: `import.${i}@bench.example`,
        })),
      }),
    ],
    [
      "whatsapp.importChatExport, 40,000",
      "whatsapp/importChatExport",
      async () => ({
        personId: contact.id,
        text: chatExport(40_000),
        ownName: "Anna Becker",
        timeZone: "Europe/Berlin",
      }),
    ],
    ["places.mapMarkers (mein)", "places/mapMarkers", async () => ({ scope: "mein" })],
    ["people.remove, 1,000 cards", "people/remove", async () => ({ personIds: page.map((p) => p.id) })],
    ["people.restore, 1,000 cards", "people/restore", async () => ({ suppressionIds: await suppressions() })],
    [
      "lists.previewRule, 180 within_km",
      "lists/previewRule",
      async () => ({ subjectType: "person", rule: { op: "and", children: distances } }),
    ],
  ];
  console.log("\nstall probe (each request alone; /health polled every 20 ms meanwhile):");
  const probe = async (label: string, send: () => Promise<Response>) => {
    const { result, times } = await probeWhile(url, async () => {
      const started = performance.now();
      const res = await send();
      await res.arrayBuffer();
      return { status: res.status, took: performance.now() - started };
    });
    const sorted = [...times].sort((a, b) => a - b);
    console.log(
      `${label.padEnd(36)} ${ms(result.took).padStart(10)} (${result.status})   /health p99 ${ms(percentile(sorted, 99)).padStart(9)}  max ${ms(sorted.at(-1) ?? NaN).padStart(9)}   (goal p99 ≤ 50 ms)`,
    );
  };
  for (const [label, procedure, input] of cases) {
    const body = await input();
    await probe(label, () => call(url, token, procedure, body));
  }
  const batch = await agentBatch(url, token);
  await probe("WhatsApp agent batch, 200 partners", batch);
}

/** A live WhatsApp connection and the request of its agent's largest batch: each message from another number. */
async function agentBatch(url: string, token: string): Promise<() => Promise<Response>> {
  const { agentToken, connectedAccountId } = await answer<{ agentToken: string; connectedAccountId: string }>(
    call(url, token, "whatsapp/createLive", {}),
    "whatsapp.createLive",
  );
  const messages = Array.from({ length: 200 }, (_, i) => {
    const phone = `+4915${String(1_000_000 + i * 7919).padStart(9, "0")}`;
    return {
      externalId: `bench-${i}`,
      chatId: `${phone.slice(1)}@s.whatsapp.net`,
      counterpartPhone: phone,
      counterpartName: `Bench Partner ${i}`,
      direction: "inbound",
      text: `Nachricht ${i}`,
      occurredAt: new Date(Date.UTC(2026, 0, 1, 12, 0, i)).toISOString(),
    };
  });
  return () =>
    fetch(`${url}/api/v1/whatsapp/messages/${connectedAccountId}`, {
      method: "POST",
      headers: { authorization: `Bearer ${agentToken}`, "content-type": "application/json" },
      body: JSON.stringify({ connectedAccountId, messages }),
    });
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pylo-bench-"));
const seedStarted = performance.now();
const server = await startServer(dir);
try {
  const people = SEEDED ? `the people of ${SEEDED}` : `${PEOPLE} people`;
  console.log(`server with ${people} ready after ${((performance.now() - seedStarted) / 1000).toFixed(1)} s`);
  const token = await signIn(server.url);
  const writing = WRITES > 0 || WRITERS > 0;
  if (CLIENTS > 0) await loadPhase(server.url, token, writing ? await writeTargets(server.url, token) : undefined);
  await singlePhase(server.url, token);
  await stallPhase(server.url, token);
} finally {
  server.stop();
  fs.rmSync(dir, { recursive: true, force: true });
}
