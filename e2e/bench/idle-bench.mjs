// Measures what the desktop program costs while nothing happens: the program (build/desktop, made
// by ./scripts/setup.sh) against the local API server on port 3000 with the demo data, signed in as
// the demo user on the start page, on a virtual display. Prints the processor time of the program
// and of its web content process over a few quiet seconds, with the pointer away from the window
// and resting on the page, without the sync dock and with it (the demo's contacts sync never ends,
// so its dot pulses for as long as the page is shown). Stop ./scripts/run.sh first: it holds the port.
//
//   node e2e/bench/idle-bench.mjs [--seconds 5]      (PYLO_PROGRAM=another build of the program)

import { execFileSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { option, repoRoot, run, stopGroup, waitFor } from "./support.mjs";
import { startDisplay, startWebKit } from "./webkit.mjs";

const SECONDS = Number(option("--seconds", "5"));
const PROGRAM = process.env.PYLO_PROGRAM ?? join(repoRoot, "build/desktop/pylo-desktop");
const API = "http://localhost:3000";
const DOCK_DISMISSED = "pylo.syncDock.dismissed";
const CLOCK_TICKS = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));

/** The processes below `pid` whose command is one of `names`, by name. */
function processesBelow(pid, names) {
  const rows = execFileSync("ps", ["-e", "-o", "pid=,ppid=,comm="], { encoding: "utf8" })
    .trim()
    .split("\n")
    .map((line) => line.trim().split(/\s+/));
  const below = new Set([String(pid)]);
  const found = {};
  for (let grew = true; grew;) {
    grew = false;
    for (const [id, parent, command] of rows) {
      if (below.has(parent) && !below.has(id)) {
        below.add(id);
        grew = true;
        if (names.includes(command)) found[command] = Number(id);
      }
    }
  }
  return found;
}

/** User and system time of a process so far, in clock ticks. */
async function cpuTicks(pid) {
  const fields = (await readFile(`/proc/${pid}/stat`, "utf8")).split(") ")[1].split(" ");
  return Number(fields[11]) + Number(fields[12]);
}

/** Each process's share of one processor over the next few seconds, in per cent. */
async function cpuShare(processes) {
  const before = await Promise.all(Object.values(processes).map(cpuTicks));
  await new Promise((resolve) => setTimeout(resolve, SECONDS * 1000));
  const after = await Promise.all(Object.values(processes).map(cpuTicks));
  return after.map((ticks, i) => ((ticks - before[i]) / CLOCK_TICKS / SECONDS) * 100);
}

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
    const processes = processesBelow(program.driverPid, ["pylo-desktop", "WebKitWebProces"]);
    const pointer = (...at) =>
      execFileSync("xdotool", ["mousemove", ...at.map(String)], { env: { DISPLAY: display.display } });
    const window = execFileSync("xdotool", ["search", "--onlyvisible", "--name", "Pylo"], {
      env: { DISPLAY: display.display },
      encoding: "utf8",
    }).split("\n")[0];

    console.log(`The desktop program on the start page, idle; share of one processor over ${SECONDS} s`);
    for (const dock of [false, true]) {
      if (dock) await program.js(`localStorage.removeItem("${DOCK_DISMISSED}")`);
      await program.go("pylo-app://localhost/heute");
      // The dock comes with its first poll; without it is as a user has it after its dismiss button.
      await program.jsAsync(
        `const [dock, done] = arguments;
        const wait = () => {
          const shown = document.querySelector("[data-sync-dock]");
          if (!document.querySelector("main h1") || !shown) return setTimeout(wait, 100);
          if (!dock) shown.querySelector("button").click();
          setTimeout(done, 3000);
        };
        wait();`,
        dock,
      );
      for (const [where, move] of [
        ["pointer away", () => pointer(1590, 990)],
        ["pointer on the page", () => pointer("--window", window, 700, 450)],
      ]) {
        move();
        await new Promise((resolve) => setTimeout(resolve, 1000));
        const [shell, content] = await cpuShare([processes["pylo-desktop"], processes.WebKitWebProces]);
        const label = `  ${dock ? "sync dock shown" : "no sync dock"}, ${where}:`.padEnd(44);
        console.log(
          `${label}program ${shell.toFixed(0).padStart(3)} %, web content ${content.toFixed(0).padStart(3)} %`,
        );
      }
    }
  } finally {
    await program?.close();
    if (display) stopGroup(display.xvfb);
    stopGroup(api);
    await new Promise((resolve) => setTimeout(resolve, 500));
    await rm(home, { recursive: true, force: true });
  }
}

await main();
