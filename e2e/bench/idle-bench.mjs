// Measures what the desktop program costs while nothing happens: the program (build/desktop, made
// by ./scripts/setup.sh) against the local API server on port 3000 with the demo data, signed in as
// the demo user on the network screen with every panel of the default state shown (the demo's
// contacts sync keeps the sync dock up), on a virtual display, the pointer away from the window.
// For a few minutes it samples the whole process tree (the program, its web content and network
// processes): its share of one processor and its memory (PSS), and prints the share over the run
// and each minute, and how much the memory grew. Stop ./scripts/run.sh first: it holds the port.
//
//   node e2e/bench/idle-bench.mjs [--minutes 3]      (PYLO_PROGRAM=another build of the program)

import { execFileSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { option, repoRoot, run, stopGroup, waitFor } from "./support.mjs";
import { startDisplay, startWebKit } from "./webkit.mjs";

const MINUTES = Number(option("--minutes", "3"));
const PROGRAM = process.env.PYLO_PROGRAM ?? join(repoRoot, "build/desktop/pylo-desktop");
const API = "http://localhost:3000";
const CLOCK_TICKS = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));

/** The processes below `pid` (WebKit's web processes sit inside nested bwrap sandboxes). */
function processesBelow(pid) {
  const rows = execFileSync("ps", ["-e", "-o", "pid=,ppid="], { encoding: "utf8" })
    .trim()
    .split("\n")
    .map((line) => line.trim().split(/\s+/));
  const below = new Set([String(pid)]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [id, parent] of rows) {
      if (below.has(parent) && !below.has(id)) {
        below.add(id);
        grew = true;
      }
    }
  }
  below.delete(String(pid));
  return [...below].map(Number);
}

/** User and system time of a process so far, in clock ticks; 0 once it has gone. */
async function cpuTicks(pid) {
  try {
    const fields = (await readFile(`/proc/${pid}/stat`, "utf8")).split(") ")[1].split(" ");
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return 0;
  }
}

/** Proportional set size of a process, in KiB; 0 once it has gone. */
async function pssKiB(pid) {
  try {
    const text = await readFile(`/proc/${pid}/smaps_rollup`, "utf8");
    return Number(/^Pss:\s+(\d+)/m.exec(text)?.[1] ?? 0);
  } catch {
    return 0;
  }
}

/** The tree's processor time so far (ticks, summed over processes that lived through the run) and its PSS (MiB). */
async function sample(pids) {
  const [ticks, pss] = await Promise.all([Promise.all(pids.map(cpuTicks)), Promise.all(pids.map(pssKiB))]);
  return { at: Date.now(), ticks: ticks.reduce((a, b) => a + b, 0), pssMiB: pss.reduce((a, b) => a + b, 0) / 1024 };
}

const share = (from, to) => ((to.ticks - from.ticks) / CLOCK_TICKS / ((to.at - from.at) / 1000)) * 100;

async function signIn(password) {
  for (let tries = 0; tries < 300; tries++) {
    const response = await fetch(`${API}/api/auth/sign-in/email`, {
      method: "POST",
      // As the program's own page asks.
      headers: { "content-type": "application/json", origin: "pylo-app://localhost" },
      body: JSON.stringify({ email: "anna.becker@nordlicht.example", password }),
    });
    // The server answers before its first start's demo data is in.
    if (response.ok) return response.headers.get("set-auth-token");
    await new Promise((resolve) => setTimeout(resolve, 1000));
  }
  throw new Error("the demo user could not sign in");
}

async function main() {
  if (
    await fetch(`${API}/api/v1/health`).then(
      () => true,
      () => false,
    )
  )
    throw new Error(`${API} is taken: stop ./scripts/run.sh (or whatever holds port 3000) first`);
  const home = await mkdtemp(join(tmpdir(), "pylo-idle-bench-"));
  const password = randomBytes(12).toString("base64url");
  const api = run(
    "pnpm",
    ["--filter", "api-server", "start"],
    {
      PYLO_API_PORT: "3000",
      PYLO_API_DB: join(home, "pylo.sqlite"),
      PYLO_API_QUIET: "1",
      PYLO_DEMO_PASSWORD: password,
    },
    { background: true },
  );
  let display;
  let program;
  try {
    await waitFor(`${API}/api/v1/health`, 120_000);
    const token = await signIn(password);
    display = await startDisplay();
    program = await startWebKit({
      display: display.display,
      binary: PROGRAM,
      env: { HOME: home, XDG_CONFIG_HOME: join(home, ".config"), XDG_DATA_HOME: join(home, ".local/share") },
    });
    await program.resize(1440, 900);
    await program.jsAsync(`const done = arguments[0];
      const wait = () => (location.pathname === "/login" ? done() : setTimeout(wait, 100));
      wait();`);
    await program.js("localStorage.setItem('pylo.session-token', arguments[0]);", token);
    // Signed in on the network screen; the dock comes with its first poll.
    await program.go("pylo-app://localhost/netzwerk");
    await program.jsAsync(`const done = arguments[0];
      const wait = () =>
        document.querySelectorAll("main tbody tr").length > 0 && document.querySelector("[data-sync-dock]")
          ? setTimeout(done, 5000)
          : setTimeout(wait, 100);
      wait();`);
    execFileSync("xdotool", ["mousemove", "1590", "990"], { env: { DISPLAY: display.display } });
    const pids = processesBelow(program.driverPid);
    const shown = await program.js(
      "return {dock: !!document.querySelector('[data-sync-dock]'), running: document.getAnimations().filter((a) => a.playState === 'running').length}",
    );
    console.log(
      `The desktop program idle on the network screen, signed in, sync dock ${shown.dock ? "shown" : "MISSING"}, ` +
        `${shown.running} animations running at the start; ${pids.length} processes, ${MINUTES} min`,
    );
    const first = await sample(pids);
    let previous = first;
    for (let minute = 1; minute <= MINUTES; minute++) {
      await new Promise((resolve) => setTimeout(resolve, 60_000));
      const now = await sample(pids);
      console.log(
        `  minute ${String(minute).padStart(2)}: ${share(previous, now).toFixed(1).padStart(6)} % of one processor, ` +
          `PSS ${now.pssMiB.toFixed(0)} MiB`,
      );
      previous = now;
    }
    const growth = previous.pssMiB - first.pssMiB;
    console.log(
      `  over ${MINUTES} min: ${share(first, previous).toFixed(1)} % of one processor (${(share(first, previous) / 100).toFixed(3)} cores); ` +
        `PSS ${first.pssMiB.toFixed(0)} → ${previous.pssMiB.toFixed(0)} MiB (${growth >= 0 ? "+" : ""}${growth.toFixed(1)} MiB)`,
    );
  } finally {
    await program?.close();
    if (display) stopGroup(display.xvfb);
    stopGroup(api);
    await new Promise((resolve) => setTimeout(resolve, 500));
    await rm(home, { recursive: true, force: true });
  }
}

await main();
