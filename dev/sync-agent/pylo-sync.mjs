#!/usr/bin/env node
// Stand-in for the local WhatsApp sync agent. It speaks the agent channel on the loopback
// interface (frames "stats", "qr", "status", "refreshed"; takes "refresh" and "logout"), keeps a
// simulated WhatsApp link in its auth folder and reports its status to the API server with its
// agent token. One file without dependencies, so that it runs from the installed resources too.
import { createHash, randomBytes } from "node:crypto";
import { mkdirSync, readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { hostname } from "node:os";
import { join } from "node:path";

const WS_GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
const MAX_MESSAGE_BYTES = 64 * 1024;
// Pages that may open the channel: the desktop program's own origin and the web dev server.
const ALLOWED_ORIGINS = new Set(["pylo-app://localhost", "http://localhost:5174", "http://127.0.0.1:5174"]);
const QR_ROTATE_MS = 20_000;
const REPORT_RETRY_MIN_MS = 2_000;

function log(message) {
  process.stdout.write(`${new Date().toISOString()} sync-agent: ${message}\n`);
}

function fail(message) {
  process.stderr.write(`sync-agent: ${message}\n`);
  process.exit(2);
}

function positiveInt(name, fallback) {
  const raw = process.env[name];
  if (raw === undefined || raw === "") return fallback;
  const value = Number(raw);
  if (!Number.isInteger(value) || value <= 0) fail(`${name} must be a positive whole number, got "${raw}"`);
  return value;
}

function readConfig() {
  const missing = ["PYLO_API_URL", "PYLO_AGENT_TOKEN", "PYLO_CONNECTED_ACCOUNT_ID", "PYLO_WA_AUTH_DIR"].filter(
    (k) => !process.env[k],
  );
  if (missing.length > 0) fail(`missing setting(s): ${missing.join(", ")}`);

  let apiUrl;
  try {
    apiUrl = new URL(process.env.PYLO_API_URL);
  } catch {
    fail(`PYLO_API_URL is not an address: "${process.env.PYLO_API_URL}"`);
  }
  if (apiUrl.protocol !== "https:" && apiUrl.protocol !== "http:") fail("PYLO_API_URL must be http or https");
  // The agent token travels with every report: never in clear text beyond this machine.
  const loopback = ["localhost", "127.0.0.1", "[::1]"].includes(apiUrl.hostname);
  if (apiUrl.protocol === "http:" && !loopback)
    fail(`refusing to send the agent token over plain http to ${apiUrl.host}`);

  const port = positiveInt("PYLO_WA_WS_PORT", 8787);
  if (port > 65535) fail(`PYLO_WA_WS_PORT out of range: ${port}`);
  return {
    apiBase: apiUrl.href.replace(/\/+$/, ""),
    token: process.env.PYLO_AGENT_TOKEN,
    accountId: process.env.PYLO_CONNECTED_ACCOUNT_ID,
    authDir: process.env.PYLO_WA_AUTH_DIR,
    port,
    // How long the simulated phone takes to scan a shown QR code, and the report heartbeat.
    pairAfterMs: positiveInt("SYNC_AGENT_PAIR_AFTER_MS", 8_000),
    reportEveryMs: positiveInt("SYNC_AGENT_REPORT_INTERVAL_MS", 30_000),
  };
}

// ---------------------------------------------------------------- pairing state (auth folder)

function credsPath(config) {
  return join(config.authDir, "creds.json");
}

function loadCreds(config) {
  try {
    const creds = JSON.parse(readFileSync(credsPath(config), "utf8"));
    return typeof creds?.jid === "string" ? creds : null;
  } catch {
    return null;
  }
}

function saveCreds(config, creds) {
  mkdirSync(config.authDir, { recursive: true, mode: 0o700 });
  const temp = `${credsPath(config)}.tmp`;
  writeFileSync(temp, JSON.stringify(creds), { mode: 0o600 });
  renameSync(temp, credsPath(config));
}

function forgetCreds(config) {
  rmSync(config.authDir, { recursive: true, force: true });
}

// ---------------------------------------------------------------- the agent

class Agent {
  constructor(config) {
    this.config = config;
    this.clients = new Set();
    this.status = "starting";
    this.qr = null;
    this.creds = loadCreds(config);
    this.timers = new Set();
    this.stats = { queued: 0, flushed: 0, lastError: null };
    this.reportFailing = false;
    this.retryMs = REPORT_RETRY_MIN_MS;
    this.reportTimer = null;
    this.linked = true; // false after a logout: nothing more is reported
    this.messagesDelivered = false;
  }

  start() {
    if (this.creds) {
      this.setStatus("connecting");
      this.later(300, () => this.connected());
    } else {
      this.showQr();
    }
  }

  later(ms, fn) {
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      fn();
    }, ms);
    this.timers.add(timer);
    return timer;
  }

  cancelTimers() {
    for (const timer of this.timers) clearTimeout(timer);
    this.timers.clear();
    this.reportTimer = null;
  }

  showQr() {
    this.qr = `PYLO-STANDIN-PAIRING:${randomBytes(16).toString("hex")}`;
    this.setStatus("qr");
    this.broadcast({ type: "qr", qr: this.qr });
    this.reportSoon();
    // The simulated phone scans after a while; until then the code rotates like a real one.
    const scanAt = Date.now() + this.config.pairAfterMs;
    const tick = () => {
      if (Date.now() >= scanAt) return this.paired();
      this.qr = `PYLO-STANDIN-PAIRING:${randomBytes(16).toString("hex")}`;
      this.broadcast({ type: "qr", qr: this.qr });
      this.later(Math.min(QR_ROTATE_MS, scanAt - Date.now()), tick);
    };
    this.later(Math.min(QR_ROTATE_MS, this.config.pairAfterMs), tick);
  }

  paired() {
    const number = `49${String(Math.floor(1e9 + Math.random() * 9e9))}`;
    this.creds = { jid: `jid:${number}`, pairedAt: new Date().toISOString(), deviceName: deviceName() };
    saveCreds(this.config, this.creds);
    this.qr = null;
    log(`linked as +${number}`);
    this.setStatus("connecting");
    this.later(300, () => this.connected());
  }

  connected() {
    this.setStatus("connected");
    this.reportSoon();
  }

  setStatus(status) {
    this.status = status;
    this.broadcast({ type: "status", status });
  }

  refresh() {
    if (this.status === "connected") {
      this.reportSoon();
      this.broadcast({ type: "refreshed", reconnecting: false });
      return;
    }
    // Not connected: start over from the stored link (or a new QR code without one).
    this.cancelTimers();
    this.linked = true;
    this.creds = loadCreds(this.config);
    this.broadcast({ type: "refreshed", reconnecting: true });
    this.start();
  }

  logout() {
    this.cancelTimers();
    forgetCreds(this.config);
    this.creds = null;
    this.qr = null;
    this.linked = false;
    log("unlinked; stored link removed");
    this.setStatus("disconnected");
  }

  // ------------------------------------------------------------ reports to the API server

  // A changed status is reported at once; it counts as queued until the server has it.
  reportSoon() {
    this.stats.queued = 1;
    this.sendStats();
    this.scheduleReport(0);
  }

  scheduleReport(ms) {
    if (!this.linked) return;
    if (this.reportTimer) {
      clearTimeout(this.reportTimer);
      this.timers.delete(this.reportTimer);
    }
    this.reportTimer = this.later(ms, () => {
      this.reportTimer = null;
      this.report();
    });
  }

  async report() {
    const { apiBase, accountId, token, reportEveryMs } = this.config;
    const body = { connectedAccountId: accountId, status: this.status === "connected" ? "active" : "pending" };
    if (this.creds) {
      body.externalAccountId = this.creds.jid;
      body.deviceName = this.creds.deviceName;
    }
    if (this.status === "connected") {
      body.contactsSynced = 0;
      body.contactsSyncDone = true;
    }
    let error = null;
    try {
      const response = await fetch(`${apiBase}/api/v1/whatsapp/status/${encodeURIComponent(accountId)}`, {
        method: "POST",
        headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
        body: JSON.stringify(body),
        signal: AbortSignal.timeout(10_000),
      });
      await response.arrayBuffer();
      if (!response.ok) error = `API server answered ${response.status}`;
    } catch (e) {
      const cause = e.cause?.code ?? e.cause?.message ?? e.message;
      error = `API server not reachable (${cause})`;
    }
    if (!this.linked) return;

    if (error === null) {
      if (this.status === "connected" && !this.messagesDelivered) void this.deliverMessages();
      if (this.reportFailing) log("reports reach the API server again");
      this.reportFailing = false;
      this.retryMs = REPORT_RETRY_MIN_MS;
      this.stats = { queued: 0, flushed: this.stats.flushed + 1, lastError: null };
      this.sendStats();
      this.scheduleReport(reportEveryMs);
      return;
    }
    // Keep running and retry quietly: one log line when reports start failing, none per retry.
    if (!this.reportFailing) log(`${error}; retrying`);
    this.reportFailing = true;
    this.stats.queued = 1;
    this.stats.lastError = error;
    this.sendStats();
    this.scheduleReport(this.retryMs);
    this.retryMs = Math.min(this.retryMs * 2, reportEveryMs);
  }

  // The stand-in's chats: once per run, a short exchange with one number and one LID-addressed chat.
  // Their ids are fixed, so a restart delivers nothing twice.
  async deliverMessages() {
    const { apiBase, accountId, token } = this.config;
    this.messagesDelivered = true;
    const at = (minutesAgo) => new Date(Date.now() - minutesAgo * 60_000).toISOString();
    const number = {
      chatId: "4915255501234@s.whatsapp.net",
      counterpartPhone: "+4915255501234",
      counterpartName: "Demo-Kontakt",
    };
    const lid = { chatId: "199900011122233@lid", counterpartLid: "199900011122233@lid", counterpartName: "Demo-LID" };
    const messages = [
      {
        ...number,
        externalId: "standin-1",
        direction: "inbound",
        text: "Hallo aus dem Sync-Agenten!",
        kind: "text",
        occurredAt: at(3),
      },
      {
        ...number,
        externalId: "standin-2",
        direction: "outbound",
        text: "Angekommen.",
        kind: "text",
        occurredAt: at(2),
      },
      { ...lid, externalId: "standin-3", direction: "inbound", text: null, kind: "image", occurredAt: at(1) },
    ];
    try {
      const response = await fetch(`${apiBase}/api/v1/whatsapp/messages/${encodeURIComponent(accountId)}`, {
        method: "POST",
        headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
        body: JSON.stringify({ connectedAccountId: accountId, messages }),
        signal: AbortSignal.timeout(10_000),
      });
      await response.arrayBuffer();
      if (!response.ok) throw new Error(`API server answered ${response.status}`);
    } catch (e) {
      // The next successful report tries again.
      this.messagesDelivered = false;
      log(`messages not delivered: ${e.message}`);
    }
  }

  // ------------------------------------------------------------ channel

  greet(client) {
    this.clients.add(client);
    client.send({ type: "status", status: this.status });
    if (this.qr) client.send({ type: "qr", qr: this.qr });
    client.send(this.statsFrame());
  }

  statsFrame() {
    const frame = { type: "stats", queued: this.stats.queued, flushed: this.stats.flushed };
    if (this.stats.lastError) frame.lastError = this.stats.lastError;
    return frame;
  }

  sendStats() {
    this.broadcast(this.statsFrame());
  }

  broadcast(frame) {
    for (const client of this.clients) client.send(frame);
  }

  onFrame(text) {
    let frame;
    try {
      frame = JSON.parse(text);
    } catch {
      return;
    }
    if (frame?.type === "refresh") this.refresh();
    else if (frame?.type === "logout") this.logout();
  }
}

function deviceName() {
  return `Pylo Desktop (${hostname()})`.slice(0, 120);
}

// ---------------------------------------------------------------- WebSocket (RFC 6455), server side

class Client {
  constructor(socket, onText, onGone) {
    this.socket = socket;
    this.onText = onText;
    this.onGone = onGone;
    this.buffer = Buffer.alloc(0);
    this.fragments = [];
    this.fragmentBytes = 0;
    this.closed = false;
    socket.on("data", (chunk) => this.receive(chunk));
    socket.on("close", () => this.gone());
    socket.on("error", () => this.gone());
  }

  gone() {
    this.closed = true;
    this.socket.destroy();
    this.onGone(this);
  }

  send(frame) {
    if (!this.closed) this.socket.write(encodeFrame(0x1, Buffer.from(JSON.stringify(frame))));
  }

  close(code, reason = "") {
    if (this.closed) return;
    this.closed = true;
    const payload = Buffer.alloc(2 + Buffer.byteLength(reason));
    payload.writeUInt16BE(code, 0);
    payload.write(reason, 2);
    this.socket.end(encodeFrame(0x8, payload));
    setTimeout(() => this.socket.destroy(), 1000).unref();
  }

  receive(chunk) {
    this.buffer = this.buffer.length === 0 ? chunk : Buffer.concat([this.buffer, chunk]);
    while (!this.closed) {
      const frame = decodeFrame(this.buffer);
      if (frame === null) return;
      if (frame.error) return this.close(frame.error, frame.reason);
      this.buffer = this.buffer.subarray(frame.length);
      this.handle(frame);
    }
  }

  handle({ fin, opcode, payload }) {
    if (opcode >= 0x8) {
      if (!fin || payload.length > 125) return this.close(1002, "bad control frame");
      if (opcode === 0x8) return this.close(1000);
      if (opcode === 0x9) return this.socket.write(encodeFrame(0xa, payload));
      if (opcode === 0xa) return;
      return this.close(1002, "unknown opcode");
    }
    if (opcode === 0x0 && this.fragments.length === 0) return this.close(1002, "unexpected continuation");
    if (opcode !== 0x0 && this.fragments.length > 0) return this.close(1002, "expected continuation");
    if (opcode !== 0x0 && opcode !== 0x1 && opcode !== 0x2) return this.close(1002, "unknown opcode");
    this.fragmentBytes += payload.length;
    if (this.fragmentBytes > MAX_MESSAGE_BYTES) return this.close(1009, "message too big");
    this.fragments.push({ opcode, payload });
    if (!fin) return;
    const first = this.fragments[0].opcode;
    const message = Buffer.concat(this.fragments.map((f) => f.payload));
    this.fragments = [];
    this.fragmentBytes = 0;
    if (first !== 0x1) return; // binary frames mean nothing on this channel
    let text;
    try {
      text = new TextDecoder("utf-8", { fatal: true }).decode(message);
    } catch {
      return this.close(1007, "invalid UTF-8");
    }
    this.onText(text);
  }
}

function encodeFrame(opcode, payload) {
  let header;
  if (payload.length < 126) {
    header = Buffer.from([0x80 | opcode, payload.length]);
  } else if (payload.length < 65536) {
    header = Buffer.alloc(4);
    header[0] = 0x80 | opcode;
    header[1] = 126;
    header.writeUInt16BE(payload.length, 2);
  } else {
    header = Buffer.alloc(10);
    header[0] = 0x80 | opcode;
    header[1] = 127;
    header.writeBigUInt64BE(BigInt(payload.length), 2);
  }
  return Buffer.concat([header, payload]);
}

// One frame from the front of `buffer`: null while incomplete, {error} for a protocol fault.
function decodeFrame(buffer) {
  if (buffer.length < 2) return null;
  const fin = (buffer[0] & 0x80) !== 0;
  if ((buffer[0] & 0x70) !== 0) return { error: 1002, reason: "reserved bits set" };
  const opcode = buffer[0] & 0x0f;
  if ((buffer[1] & 0x80) === 0) return { error: 1002, reason: "client frames must be masked" };
  let length = buffer[1] & 0x7f;
  let offset = 2;
  if (length === 126) {
    if (buffer.length < 4) return null;
    length = buffer.readUInt16BE(2);
    offset = 4;
  } else if (length === 127) {
    if (buffer.length < 10) return null;
    const big = buffer.readBigUInt64BE(2);
    if (big > BigInt(MAX_MESSAGE_BYTES)) return { error: 1009, reason: "message too big" };
    length = Number(big);
    offset = 10;
  }
  if (length > MAX_MESSAGE_BYTES) return { error: 1009, reason: "message too big" };
  if (buffer.length < offset + 4 + length) return null;
  const mask = buffer.subarray(offset, offset + 4);
  const payload = Buffer.alloc(length);
  for (let i = 0; i < length; i++) payload[i] = buffer[offset + 4 + i] ^ mask[i & 3];
  return { fin, opcode, payload, length: offset + 4 + length };
}

function refuse(socket, status, text) {
  socket.end(`HTTP/1.1 ${status} ${text}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
}

function serve(agent, port) {
  const server = createServer((req, res) => {
    res.writeHead(426, { "content-type": "text/plain", upgrade: "websocket" });
    res.end("This is the Pylo sync agent channel; connect with a WebSocket.\n");
  });
  server.on("upgrade", (req, socket) => {
    // Only a page of ours may drive the agent: another site in the user's browser could
    // otherwise read the pairing code or unlink WhatsApp. DNS rebinding is stopped by the host.
    const origin = req.headers.origin;
    const host = req.headers.host ?? "";
    if (host !== `127.0.0.1:${port}` && host !== `localhost:${port}`) return refuse(socket, 403, "Forbidden");
    if (origin !== undefined && !ALLOWED_ORIGINS.has(origin)) return refuse(socket, 403, "Forbidden");
    const key = req.headers["sec-websocket-key"];
    if (req.headers.upgrade?.toLowerCase() !== "websocket" || req.headers["sec-websocket-version"] !== "13" || !key) {
      return refuse(socket, 400, "Bad Request");
    }
    const accept = createHash("sha1")
      .update(key + WS_GUID)
      .digest("base64");
    socket.write(
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
        `Sec-WebSocket-Accept: ${accept}\r\n\r\n`,
    );
    socket.setNoDelay(true);
    const client = new Client(
      socket,
      (text) => agent.onFrame(text),
      (c) => agent.clients.delete(c),
    );
    agent.greet(client);
  });
  return server;
}

// ---------------------------------------------------------------- main

const config = readConfig();
const agent = new Agent(config);
const server = serve(agent, config.port);
server.on("error", (e) => {
  process.stderr.write(`sync-agent: cannot listen on 127.0.0.1:${config.port}: ${e.code ?? e.message}\n`);
  process.exit(1);
});
server.listen(config.port, "127.0.0.1", () => {
  log(`channel on ws://127.0.0.1:${config.port}, reporting to ${config.apiBase}`);
  agent.start();
});

function shutdown(signal) {
  log(`${signal}: stopping`);
  agent.cancelTimers();
  for (const client of agent.clients) client.close(1001, "agent stopping");
  server.close(() => process.exit(0));
  setTimeout(() => process.exit(0), 1500).unref();
}
process.on("SIGTERM", () => shutdown("SIGTERM"));
process.on("SIGINT", () => shutdown("SIGINT"));
