// Load figures of the API server on a large demo network. Starts the real server as a child process
// on a temporary database seeded with PYLO_BENCH_PEOPLE people, signs the first demo user in, then
//   1. runs PYLO_BENCH_CLIENTS keep-alive clients for PYLO_BENCH_SECONDS with a mix of people.list,
//      search.suggest and people.total while a prober on a thread of its own calls the health check
//      every 50 ms;
//   2. times single requests one after another: people.list for every sort and a deep page,
//      search.suggest and heute.overview (median of a few runs each).
// Prints the figures; it checks nothing.
//
//   pnpm --filter api-server run bench                       # 20,000 people, 50 clients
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

async function loadPhase(url: string, token: string) {
  const samples = new Map<string, number[]>();
  const health: number[] = [];
  const failures = new Map<string, number>();
  const fail = (why: string) => failures.set(why, (failures.get(why) ?? 0) + 1);
  const end = performance.now() + SECONDS * 1000;
  let counter = 0;
  const client = async () => {
    while (performance.now() < end) {
      const [label, procedure, input] = mixedRequest(counter++);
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
  console.log(
    `\n${CLIENTS} clients for ${seconds.toFixed(1)} s: ${(all.length / seconds).toFixed(0)} requests/s   (goal ≥ 300 at 20,000 people, 50 clients)`,
  );
  console.log(`${summary("all requests", all)}   (goal p99 ≤ 150 ms)`);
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

const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pylo-bench-"));
const seedStarted = performance.now();
const server = await startServer(dir);
try {
  const people = SEEDED ? `the people of ${SEEDED}` : `${PEOPLE} people`;
  console.log(`server with ${people} ready after ${((performance.now() - seedStarted) / 1000).toFixed(1)} s`);
  const token = await signIn(server.url);
  if (CLIENTS > 0) await loadPhase(server.url, token);
  await singlePhase(server.url, token);
} finally {
  server.stop();
  fs.rmSync(dir, { recursive: true, force: true });
}
