// The stand-in agent as a real child process: channel over real sockets, reports to a real HTTP
// server on loopback, pairing state in a temporary folder.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createHash, randomBytes } from "node:crypto";
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync, mkdirSync } from "node:fs";
import { createServer } from "node:http";
import { connect as tcpConnect, createServer as createTcpServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, describe, test } from "node:test";
import { fileURLToPath } from "node:url";

const SCRIPT = join(dirname(fileURLToPath(import.meta.url)), "..", "pylo-sync.mjs");
const ACCOUNT = "7b0c1a9e-3f51-4c2e-9a55-2f0d9c8e1b11";
const TOKEN = "agent-token-secret-123";

const cleanups = [];
after(async () => {
  for (const fn of cleanups.reverse()) await fn();
});

async function freePort() {
  const server = createTcpServer();
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// Plays the API server: records every request, answers with `status`.
async function startApi(port = 0) {
  const api = { requests: [], status: 200 };
  const server = createServer((req, res) => {
    let body = "";
    req.on("data", (c) => (body += c));
    req.on("end", () => {
      api.requests.push({
        method: req.method,
        url: req.url,
        authorization: req.headers.authorization,
        body: JSON.parse(body),
      });
      res.writeHead(api.status, { "content-type": "application/json" }).end("{}");
    });
  });
  await new Promise((resolve) => server.listen(port, "127.0.0.1", resolve));
  api.port = server.address().port;
  api.close = () => new Promise((resolve) => server.close(resolve));
  cleanups.push(() => api.close().catch(() => {}));
  return api;
}

async function startAgent({ apiPort, authDir, env = {} }) {
  const port = await freePort();
  const child = spawn(process.execPath, [SCRIPT], {
    env: {
      ...process.env,
      PYLO_API_URL: `http://127.0.0.1:${apiPort}`,
      PYLO_AGENT_TOKEN: TOKEN,
      PYLO_CONNECTED_ACCOUNT_ID: ACCOUNT,
      PYLO_WA_AUTH_DIR: authDir,
      PYLO_WA_WS_PORT: String(port),
      SYNC_AGENT_PAIR_AFTER_MS: "400",
      ...env,
    },
    stdio: ["ignore", "pipe", "pipe"],
  });
  const agent = { child, port, output: "" };
  child.stdout.on("data", (c) => (agent.output += c));
  child.stderr.on("data", (c) => (agent.output += c));
  agent.exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  cleanups.push(() => child.kill("SIGKILL"));
  await eventually(
    () => agent.output.includes("channel on"),
    5000,
    () => agent.output,
  );
  return agent;
}

function tempAuthDir() {
  const root = mkdtempSync(join(tmpdir(), "sync-agent-"));
  cleanups.push(() => rmSync(root, { recursive: true, force: true }));
  return join(root, "auth");
}

async function eventually(check, ms = 5000, describeState = () => "") {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (check()) return;
    await new Promise((r) => setTimeout(r, 20));
  }
  assert.fail(`condition not met within ${ms} ms ${describeState()}`);
}

// A channel client on Node's own WebSocket, collecting every frame it receives.
async function channel(port) {
  const ws = new WebSocket(`ws://127.0.0.1:${port}`);
  const frames = [];
  ws.addEventListener("message", (e) => frames.push(JSON.parse(e.data)));
  await new Promise((resolve, reject) => {
    ws.addEventListener("open", resolve);
    ws.addEventListener("error", reject);
  });
  cleanups.push(() => ws.close());
  const closed = new Promise((resolve) => ws.addEventListener("close", (e) => resolve(e.code)));
  const waitFor = async (predicate, ms = 5000) => {
    await eventually(
      () => frames.some(predicate),
      ms,
      () => JSON.stringify(frames),
    );
    return frames.find(predicate);
  };
  return { ws, frames, waitFor, closed, send: (frame) => ws.send(JSON.stringify(frame)) };
}

// A hand-made client for what a well-behaved WebSocket cannot send.
async function rawUpgrade(port, headers = {}) {
  const socket = tcpConnect(port, "127.0.0.1");
  await new Promise((resolve) => socket.on("connect", resolve));
  cleanups.push(() => socket.destroy());
  let received = Buffer.alloc(0);
  socket.on("data", (c) => (received = Buffer.concat([received, c])));
  const all = {
    Host: `127.0.0.1:${port}`,
    Upgrade: "websocket",
    Connection: "Upgrade",
    "Sec-WebSocket-Key": randomBytes(16).toString("base64"),
    "Sec-WebSocket-Version": "13",
    ...headers,
  };
  const lines = Object.entries(all)
    .filter(([, v]) => v !== null)
    .map(([k, v]) => `${k}: ${v}`);
  socket.write(`GET / HTTP/1.1\r\n${lines.join("\r\n")}\r\n\r\n`);
  await eventually(() => received.includes("\r\n\r\n"));
  const end = received.indexOf("\r\n\r\n") + 4;
  const head = received.subarray(0, end).toString();
  const raw = { socket, status: Number(head.split(" ")[1]), head };
  raw.rest = () => received.subarray(end);
  raw.ended = new Promise((resolve) => socket.on("close", resolve));
  return raw;
}

function clientFrame(opcode, payload, { fin = true, masked = true } = {}) {
  const data = Buffer.from(payload);
  const mask = randomBytes(4);
  const header = Buffer.from([(fin ? 0x80 : 0) | opcode, (masked ? 0x80 : 0) | data.length]);
  const body = masked ? data.map((b, i) => b ^ mask[i & 3]) : data;
  return Buffer.concat(masked ? [header, mask, body] : [header, body]);
}

// Server frames are unmasked and short in these tests.
function serverFrames(buffer) {
  const frames = [];
  for (let i = 0; i + 2 <= buffer.length;) {
    let len = buffer[i + 1] & 0x7f;
    let off = 2;
    if (len === 126) {
      len = buffer.readUInt16BE(i + 2);
      off = 4;
    }
    frames.push({ opcode: buffer[i] & 0x0f, payload: buffer.subarray(i + off, i + off + len) });
    i += off + len;
  }
  return frames;
}

describe("sync agent stand-in", () => {
  test("pairs through a QR code, keeps the link owner-only and reports with its token", async () => {
    const api = await startApi();
    const authDir = tempAuthDir();
    const agent = await startAgent({ apiPort: api.port, authDir });
    const ch = await channel(agent.port);

    const qr = await ch.waitFor((f) => f.type === "qr");
    assert.match(qr.qr, /\S/);
    await ch.waitFor((f) => f.type === "status" && f.status === "qr");
    await ch.waitFor((f) => f.type === "status" && f.status === "connected");

    const creds = join(authDir, "creds.json");
    assert.equal(statSync(creds).mode & 0o777, 0o600);
    assert.equal(statSync(authDir).mode & 0o777, 0o700);
    const jid = JSON.parse(readFileSync(creds, "utf8")).jid;

    await eventually(() => api.requests.some((r) => r.body.status === "active"));
    const active = api.requests.find((r) => r.body.status === "active");
    assert.equal(active.method, "POST");
    assert.equal(active.url, `/api/v1/whatsapp/status/${ACCOUNT}`);
    assert.equal(active.authorization, `Bearer ${TOKEN}`);
    assert.equal(active.body.connectedAccountId, ACCOUNT);
    assert.equal(active.body.externalAccountId, jid);
    assert.ok(active.body.deviceName.length > 0 && active.body.deviceName.length <= 120);
    assert.ok(
      api.requests.some((r) => r.body.status === "pending"),
      "the wait for the scan is reported as pending",
    );
    await ch.waitFor((f) => f.type === "stats" && f.flushed >= 2 && f.queued === 0);
    assert.ok(!agent.output.includes(TOKEN), "the token never reaches the log");
  });

  test("a stored link connects without a QR code; refresh and logout", async () => {
    const api = await startApi();
    const authDir = tempAuthDir();
    mkdirSync(authDir, { recursive: true });
    writeFileSync(join(authDir, "creds.json"), JSON.stringify({ jid: "jid:4915112345678", deviceName: "Desk" }));
    const agent = await startAgent({ apiPort: api.port, authDir });
    const ch = await channel(agent.port);

    await ch.waitFor((f) => f.type === "status" && f.status === "connected");
    assert.ok(!ch.frames.some((f) => f.type === "qr"));

    const reportsBefore = api.requests.length;
    ch.send({ type: "refresh" });
    const refreshed = await ch.waitFor((f) => f.type === "refreshed");
    assert.equal(refreshed.reconnecting, false);
    await eventually(() => api.requests.length > reportsBefore);

    ch.ws.send("not json");
    ch.send({ type: "something else" });
    ch.send({ type: "logout" });
    await ch.waitFor((f) => f.type === "status" && f.status === "disconnected");
    assert.equal(existsSync(join(authDir, "creds.json")), false);

    // Starting over without a link shows a new code.
    ch.send({ type: "refresh" });
    await ch.waitFor((f) => f.type === "refreshed" && f.reconnecting === true);
    await ch.waitFor((f) => f.type === "qr");
  });

  test("keeps running while the API server is away and delivers once it answers", async () => {
    const apiPort = await freePort();
    const agent = await startAgent({
      apiPort,
      authDir: tempAuthDir(),
      env: { SYNC_AGENT_PAIR_AFTER_MS: "100", SYNC_AGENT_REPORT_INTERVAL_MS: "500" },
    });
    const ch = await channel(agent.port);
    const failing = await ch.waitFor((f) => f.type === "stats" && f.lastError);
    assert.equal(failing.queued, 1);
    await new Promise((r) => setTimeout(r, 1200));
    assert.equal(agent.child.exitCode, null);
    assert.equal(agent.output.match(/retrying/g)?.length, 1, "retries are quiet");

    const api = await startApi(apiPort);
    await eventually(() => api.requests.some((r) => r.body.status === "active"), 5000);
    await ch.waitFor((f) => f.type === "stats" && !f.lastError && f.queued === 0 && f.flushed >= 1);
  });

  test("only our pages on our host may open the channel", async () => {
    const api = await startApi();
    const agent = await startAgent({ apiPort: api.port, authDir: tempAuthDir() });
    const cases = [
      [{ Origin: "pylo-app://localhost" }, 101],
      [{ Origin: "http://localhost:5174" }, 101],
      [{}, 101],
      [{ Origin: "https://evil.example" }, 403],
      [{ Origin: "null" }, 403],
      [{ Host: `attacker.example:${agent.port}` }, 403],
      [{ "Sec-WebSocket-Version": "8" }, 400],
    ];
    for (const [headers, status] of cases) {
      const raw = await rawUpgrade(agent.port, headers);
      assert.equal(raw.status, status, JSON.stringify(headers));
      if (status === 101) {
        const key = /Sec-WebSocket-Accept: (\S+)/.exec(raw.head)?.[1];
        assert.ok(key);
      }
      raw.socket.destroy();
    }
  });

  test("speaks the WebSocket protocol strictly", async () => {
    const api = await startApi();
    const agent = await startAgent({
      apiPort: api.port,
      authDir: tempAuthDir(),
      env: { SYNC_AGENT_PAIR_AFTER_MS: "60000" },
    });

    // Handshake answer, ping/pong, and a message split over a continuation frame.
    const key = randomBytes(16).toString("base64");
    const raw = await rawUpgrade(agent.port, { "Sec-WebSocket-Key": key });
    const expected = createHash("sha1")
      .update(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11")
      .digest("base64");
    assert.match(raw.head, new RegExp(`Sec-WebSocket-Accept: ${expected.replace(/[+/]/g, "\\$&")}`));
    raw.socket.write(clientFrame(0x9, "are you there"));
    raw.socket.write(Buffer.concat([clientFrame(0x1, '{"type":"ref', { fin: false }), clientFrame(0x0, 'resh"}')]));
    await eventually(() =>
      serverFrames(raw.rest()).some((f) => f.opcode === 0x1 && f.payload.toString().includes("refreshed")),
    );
    const pong = serverFrames(raw.rest()).find((f) => f.opcode === 0xa);
    assert.equal(pong?.payload.toString(), "are you there");

    const faults = [
      ["unmasked frame", clientFrame(0x1, "{}", { masked: false }), 1002],
      ["invalid UTF-8", clientFrame(0x1, Buffer.from([0x7b, 0xff, 0x7d])), 1007],
      ["continuation without a start", clientFrame(0x0, "x"), 1002],
    ];
    for (const [name, bytes, code] of faults) {
      const c = await rawUpgrade(agent.port);
      c.socket.write(bytes);
      await c.ended;
      const close = serverFrames(c.rest()).find((f) => f.opcode === 0x8);
      assert.equal(close?.payload.readUInt16BE(0), code, name);
    }
    assert.equal(agent.child.exitCode, null);
  });

  test("ends cleanly on TERM, closing its channels", async () => {
    const api = await startApi();
    const agent = await startAgent({ apiPort: api.port, authDir: tempAuthDir() });
    const ch = await channel(agent.port);
    await ch.waitFor((f) => f.type === "status");
    agent.child.kill("SIGTERM");
    assert.deepEqual(await agent.exited, { code: 0, signal: null });
    assert.equal(await ch.closed, 1001);
  });

  test("unusable settings end it at once with a clear line", async () => {
    const cases = [
      [{ PYLO_AGENT_TOKEN: "" }, /missing setting\(s\): PYLO_AGENT_TOKEN/],
      [{ PYLO_API_URL: "http://api.example.com" }, /refusing to send the agent token over plain http/],
      [{ PYLO_API_URL: "not an address" }, /PYLO_API_URL is not an address/],
      [{ PYLO_WA_WS_PORT: "eighty" }, /PYLO_WA_WS_PORT must be a positive whole number/],
    ];
    for (const [env, message] of cases) {
      const child = spawn(process.execPath, [SCRIPT], {
        env: {
          ...process.env,
          PYLO_API_URL: "https://api.example.com",
          PYLO_AGENT_TOKEN: TOKEN,
          PYLO_CONNECTED_ACCOUNT_ID: ACCOUNT,
          PYLO_WA_AUTH_DIR: tempAuthDir(),
          PYLO_WA_WS_PORT: "1",
          ...env,
        },
        stdio: ["ignore", "ignore", "pipe"],
      });
      let stderr = "";
      child.stderr.on("data", (c) => (stderr += c));
      const code = await new Promise((resolve) => child.on("exit", resolve));
      assert.equal(code, 2, JSON.stringify(env));
      assert.match(stderr, message);
      assert.ok(!stderr.includes(TOKEN));
    }
  });
});
