import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startTestServer, type TestServer } from "./support";

// The browser build served at the server's own address, where invitation links open.

let server: TestServer;
let build: string;

beforeAll(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pylo-web-"));
  build = path.join(dir, "dist");
  fs.mkdirSync(path.join(build, "assets"), { recursive: true });
  fs.writeFileSync(path.join(build, "index.html"), "<!doctype html><title>Pylo</title>");
  fs.writeFileSync(path.join(build, "assets", "index-abc123.js"), "export {};");
  fs.writeFileSync(path.join(build, "favicon.svg"), "<svg/>");
  // Beside the build, not in it: never served.
  fs.writeFileSync(path.join(dir, "secret.txt"), "geheim");
  server = await startTestServer({ webClientDir: build });
});
afterAll(() => server.stop());

describe("the web client's files", () => {
  it.each([
    ["the start page", "/", 200, "text/html; charset=utf-8", "no-cache"],
    ["an invitation link, a route of the client", "/einladung/abcdefghij", 200, "text/html; charset=utf-8", "no-cache"],
    ["a script named by its hash", "/assets/index-abc123.js", 200, "text/javascript; charset=utf-8", "immutable"],
    ["a file at the top", "/favicon.svg", 200, "image/svg+xml", "no-cache"],
    ["a missing script, not the page in its place", "/assets/gone-1.js", 404, undefined, undefined],
    ["a file beside the build", "/../secret.txt", 404, undefined, undefined],
    ["a file beside the build, its dots encoded", "/%2e%2e/secret.txt", 404, undefined, undefined],
    ["an unknown API path", "/api/v1/nothing", 404, undefined, undefined],
  ])("%s", async (_reason, pathname, status, type, cache) => {
    const res = await fetch(`${server.url}${pathname}`);
    expect(res.status).toBe(status);
    if (type) expect(res.headers.get("content-type")).toBe(type);
    if (cache) expect(res.headers.get("cache-control")).toContain(cache);
    expect(await res.text()).not.toContain("geheim");
  });
});
