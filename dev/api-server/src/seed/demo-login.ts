import fs from "node:fs";
import path from "node:path";
import { DEMO_USERS } from "./seed";

/** Where the demo sign-in is written: beside the database, readable by its owner only. */
export function demoLoginPath(dbPath: string): string {
  return path.join(path.dirname(dbPath), "demo-login.txt");
}

export function writeDemoLogin(dbPath: string, password: string): string {
  const file = demoLoginPath(dbPath);
  const lines = [
    "Demo sign-in of the local Pylo API server",
    ...DEMO_USERS.map((u) => `${u.name}: ${u.email}`),
    `Password (both): ${password}`,
    "",
  ];
  fs.writeFileSync(file, lines.join("\n"), { mode: 0o600 });
  fs.chmodSync(file, 0o600);
  return file;
}
