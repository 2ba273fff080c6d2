import { spawn, type ChildProcess } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, expect, it } from "vitest";

// The real server program on a fresh database: a start killed while seeding must not leave a
// database that never gets its demo data and demo sign-in.

const packageDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pylo-first-start-"));
const dbPath = path.join(dir, "pylo.sqlite");
afterAll(() => fs.rmSync(dir, { recursive: true, force: true }));

function start(extraEnv: Record<string, string>): ChildProcess {
  return spawn(process.execPath, ["--import", "tsx", "src/main.ts"], {
    cwd: packageDir,
    env: { ...process.env, PYLO_API_PORT: "0", PYLO_API_DB: dbPath, PYLO_API_QUIET: "1", ...extraEnv },
    stdio: ["ignore", "pipe", "pipe"],
  });
}

/** Resolves when `check` holds, looking every 20 ms. */
function until(check: () => boolean): Promise<void> {
  return new Promise((resolve) => {
    const timer = setInterval(() => {
      if (check()) {
        clearInterval(timer);
        resolve();
      }
    }, 20);
  });
}

const walBytes = () => (fs.existsSync(`${dbPath}-wal`) ? fs.statSync(`${dbPath}-wal`).size : 0);

it("finishes seeding on the next start after a kill halfway through, and writes the demo sign-in", async () => {
  // A large network keeps the seeding busy long enough to be killed while it writes.
  const first = start({ PYLO_SEED_PEOPLE: "60000" });
  await until(() => walBytes() > 2 * 1024 * 1024);
  first.kill("SIGKILL");
  await new Promise((resolve) => first.once("exit", resolve));

  const second = start({});
  let output = "";
  second.stdout!.on("data", (chunk: Buffer) => (output += chunk.toString()));
  await until(() => /listening on (http:\/\/\S+)/.test(output));
  try {
    expect(output).toMatch(/seeded \d+ people/);
    const url = /listening on (http:\/\/\S+)/.exec(output)![1]!;
    const login = fs.readFileSync(path.join(dir, "demo-login.txt"), "utf8");
    const email = /: (\S+@\S+)/.exec(login)![1]!;
    const password = /Password \(both\): (\S+)/.exec(login)![1]!;
    const res = await fetch(`${url}/api/auth/sign-in/email`, {
      method: "POST",
      headers: { "content-type": "application/json", origin: "http://localhost:5174" },
      body: JSON.stringify({ email, password }),
    });
    expect(res.status).toBe(200);
  } finally {
    second.kill("SIGTERM");
  }
}, 120_000);
