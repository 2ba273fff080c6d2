// A fake LinkedIn website for tests, HTTPS on loopback. One TLS server answers every test host by
// its Host header; a plain HTTP proxy on a second port tunnels CONNECT requests for those hosts to
// it, so that programs under test reach "https://www.linkedin.test" without any change to name
// resolution. The proxy port also takes the test controls under "/__control".
//
//   node server.mjs [--tls-port N] [--proxy-port N] [--cert-dir DIR]
// prints one JSON line {"tlsPort", "proxyPort", "cert"} once both listen.
import { createServer as createHttpServer } from "node:http";
import { createServer as createHttpsServer } from "node:https";
import { connect } from "node:net";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { fileURLToPath } from "node:url";
import { deflateSync } from "node:zlib";
import { randomBytes } from "node:crypto";
import { ensureCertificate, HOSTS } from "./cert.mjs";

const ORIGIN = `https://${HOSTS.linkedin}`;
const MEDIA = `https://${HOSTS.media}`;
const VOYAGER_TYPE = "application/vnd.linkedin.normalized+json+2.1";

// ---- demo data -------------------------------------------------------------------------------

const PEOPLE = [
  {
    id: "ACoAAB1",
    vanity: "mara-lindqvist",
    first: "Mara",
    last: "Lindqvist",
    headline: "Head of Partnerships at Nordlicht GmbH",
    color: [46, 125, 200],
    email: "mara.lindqvist@nordlicht.example",
    phone: "+49 30 1234567",
    positions: [
      { title: "Head of Partnerships", company: "Nordlicht GmbH", start: { year: 2021, month: 4 } },
      {
        title: "Partner Manager",
        company: "Brightwave AG",
        start: { year: 2017, month: 9 },
        end: { year: 2021, month: 3 },
      },
    ],
  },
  {
    id: "ACoAAB2",
    vanity: "jonas-okafor",
    first: "Jonas",
    last: "Okafor",
    headline: "Founder · Kiln Robotics",
    color: [200, 90, 60],
    email: null,
    phone: null,
    positions: [{ title: "Founder", company: "Kiln Robotics", start: { year: 2019 } }],
  },
  {
    id: "ACoAAB3",
    vanity: "ines-moreau",
    first: "Inès",
    last: "Moreau",
    headline: "CFO at Atelier Sept",
    color: [90, 160, 90],
    email: "ines@atelier-sept.example",
    phone: null,
    positions: [{ title: "CFO", company: "Atelier Sept", start: { year: 2020, month: 1 } }],
  },
];
const ME = {
  id: "ACoAAME",
  vanity: "test-user",
  first: "Tess",
  last: "Tester",
  headline: "Business Development",
  color: [120, 80, 170],
};

const urn = (p) => `urn:li:fsd_profile:${p.id}`;
const picture = (p) => ({
  displayImageReference: {
    vectorImage: {
      rootUrl: `${MEDIA}/dms/image/${p.id}/`,
      artifacts: [100, 200, 400].map((w) => ({ width: w, height: w, fileIdentifyingUrlPathSegment: `photo-${w}.png` })),
    },
  },
});
const profileEntity = (p) => ({
  $type: "com.linkedin.voyager.dash.identity.profile.Profile",
  entityUrn: urn(p),
  publicIdentifier: p.vanity,
  firstName: p.first,
  lastName: p.last,
  headline: p.headline,
  profilePicture: picture(p),
});

// ---- small helpers ---------------------------------------------------------------------------

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc32 = (buf) => {
  let c = 0xffffffff;
  for (const b of buf) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
};
const chunk = (type, data) => {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "latin1");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
};
// A round avatar of one colour on white, as a real PNG.
function avatarPng([r, g, b], size) {
  const rows = [];
  const mid = (size - 1) / 2;
  for (let y = 0; y < size; y++) {
    const row = Buffer.alloc(1 + size * 3);
    for (let x = 0; x < size; x++) {
      const inside = (x - mid) ** 2 + (y - mid) ** 2 <= (size / 2) ** 2;
      row.set(inside ? [r, g, b] : [255, 255, 255], 1 + x * 3);
    }
    rows.push(row);
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk("IHDR", ihdr),
    chunk("IDAT", deflateSync(Buffer.concat(rows))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

function parseCookies(header) {
  const out = {};
  for (const part of (header || "").split(";")) {
    const i = part.indexOf("=");
    if (i > 0) out[part.slice(0, i).trim()] = part.slice(i + 1).trim();
  }
  return out;
}
const escapeHtml = (s) => String(s).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- the site --------------------------------------------------------------------------------

export function createSite() {
  const sessions = new Map(); // li_at -> JSESSIONID value without quotes
  const control = { meStatus: null, connectionsStatus: null, autoLogin: false, divert: null, requests: [] };

  const signedIn = (req) => {
    const c = parseCookies(req.headers.cookie);
    return c.li_at && sessions.has(c.li_at) ? { token: c.li_at, csrf: sessions.get(c.li_at) } : null;
  };

  function send(res, status, type, body, headers = {}) {
    res.writeHead(status, { ...(type ? { "content-type": type } : {}), "cache-control": "no-store", ...headers });
    res.end(body);
  }
  const json = (res, status, value, type = VOYAGER_TYPE) => send(res, status, type, JSON.stringify(value));

  function page(res, title, body, script = "") {
    send(
      res,
      200,
      "text/html; charset=utf-8",
      `<!doctype html><html lang="en"><head><meta charset="utf-8">
<title>${escapeHtml(title)}</title><style>
body{margin:0;font:15px/1.4 system-ui,sans-serif;background:#f4f2ee;color:#1d1d1d}
header{background:#fff;border-bottom:1px solid #ddd;padding:10px 24px;display:flex;gap:24px;align-items:center}
header b{background:#0a66c2;color:#fff;border-radius:4px;padding:2px 7px;font-size:20px}
header a{color:#555;text-decoration:none}
main{max-width:720px;margin:24px auto;display:grid;gap:12px}
.card{background:#fff;border:1px solid #ddd;border-radius:8px;padding:16px 20px}
.person{display:flex;gap:14px;align-items:center}.person img{width:56px;height:56px;border-radius:50%}
form{display:grid;gap:10px;max-width:340px}input{padding:9px;border:1px solid #999;border-radius:4px;font:inherit}
button{background:#0a66c2;color:#fff;border:0;border-radius:20px;padding:10px;font:inherit;font-weight:600}
.muted{color:#666}</style></head><body>
<header><b>in</b><a href="/feed/">Home</a><a href="/mynetwork/invite-connect/connections/">My Network</a>
<a href="/messaging/">Messaging</a></header><main>${body}</main>${script ? `<script>${script}</script>` : ""}</body></html>`,
    );
  }

  // What LinkedIn's own front end does: read the CSRF token from JSESSIONID and call the internal
  // API with it, by fetch and by XMLHttpRequest.
  const frontEnd = (calls) => `
const csrf = (document.cookie.match(/(?:^|;\\s*)JSESSIONID="?([^";]+)/) || [])[1] || '';
const headers = { 'csrf-token': csrf, accept: '${VOYAGER_TYPE}', 'x-restli-protocol-version': '2.0.0' };
window.frontEnd = Promise.all(${JSON.stringify(calls)}.map((c) => c.xhr
  ? new Promise((done) => { const x = new XMLHttpRequest(); x.open('GET', c.url); x.setRequestHeader('csrf-token', csrf);
      x.onloadend = () => done(x.status); x.send(); })
  : fetch(c.url, { headers, credentials: 'include' }).then((r) => r.json()).then((v) => (c.render ? c.render : null, v))))
  .then((answers) => { window.frontEndDone = true; return answers; });`;

  function feed(res, who) {
    const me = ME;
    page(
      res,
      "Feed | LinkedIn",
      `<div class="card person"><img alt="" src="${MEDIA}/dms/image/${me.id}/photo-100.png">
<div><b>${escapeHtml(`${me.first} ${me.last}`)}</b><div class="muted">${escapeHtml(me.headline)}</div></div></div>
<div class="card"><b>Start a post</b><p class="muted">Share an update with your network.</p></div>
${PEOPLE.map(
  (p) => `<div class="card person"><img alt="" src="${MEDIA}/dms/image/${p.id}/photo-100.png"><div>
<b>${escapeHtml(`${p.first} ${p.last}`)}</b><div class="muted">${escapeHtml(p.headline)}</div></div></div>`,
).join("")}`,
      frontEnd([
        { url: "/voyager/api/me" },
        { url: `${ORIGIN}/voyager/api/feed/updatesV2?count=10&q=chronFeed&start=0` },
        {
          url: "/voyager/api/voyagerMessagingDashMessengerConversations?queryId=messengerConversations.9501074288a12f3ae9e3c7ea243bccbf",
          xhr: true,
        },
      ]),
    );
    void who;
  }

  function connectionsPage(res) {
    page(
      res,
      "Connections | LinkedIn",
      `<div class="card"><b>${PEOPLE.length} Connections</b></div>
<div id="list"></div>`,
      `${frontEnd([
        {
          url: "/voyager/api/relationships/dash/connections?decorationId=com.linkedin.voyager.dash.deco.web.mynetwork.ConnectionListWithProfile-16&count=40&q=search&sortType=RECENTLY_ADDED&start=0",
        },
        { url: "/voyager/api/relationships/connectionsSummary", xhr: true },
      ])}
window.frontEnd.then(([page]) => {
  const list = document.getElementById('list');
  for (const p of page.included || []) {
    const card = document.createElement('div');
    card.className = 'card';
    card.textContent = p.firstName + ' ' + p.lastName + ' — ' + p.headline;
    list.appendChild(card);
  }
});`,
    );
  }

  function connections(res, url) {
    if (control.connectionsStatus) return json(res, control.connectionsStatus, { status: control.connectionsStatus });
    const start = Number(url.searchParams.get("start") || 0);
    const count = Number(url.searchParams.get("count") || 40);
    const slice = PEOPLE.slice(start, start + count);
    json(res, 200, {
      data: {
        paging: { start, count, total: PEOPLE.length },
        "*elements": slice.map((p) => `urn:li:fsd_connection:${p.id}`),
      },
      included: slice.map(profileEntity),
    });
  }

  function profileView(res, vanity) {
    const p = PEOPLE.find((x) => x.vanity === vanity || x.id === vanity);
    if (!p) return json(res, 404, { status: 404, message: "profile not found" });
    json(res, 200, {
      profile: {
        ...profileEntity(p),
        entityUrn: `urn:li:fs_profile:${p.id}`,
        miniProfile: { entityUrn: `urn:li:fs_miniProfile:${p.id}` },
      },
      entityUrn: `urn:li:fs_miniProfile:${p.id}`,
      firstName: p.first,
      lastName: p.last,
      publicIdentifier: p.vanity,
      headline: p.headline,
      profilePicture: picture(p),
      positionView: {
        elements: p.positions.map((x) => ({
          $type: "com.linkedin.voyager.identity.profile.Position",
          title: x.title,
          companyName: x.company,
          timePeriod: { startDate: x.start, ...(x.end ? { endDate: x.end } : {}) },
        })),
      },
    });
  }

  // The profile by member identity, in the normalised form: the profile and its positions as
  // entities of `included`.
  function dashProfile(res, identity) {
    const p = PEOPLE.find((x) => x.vanity === identity || x.id === identity || urn(x) === identity);
    if (!p) return json(res, 404, { status: 404 });
    json(res, 200, {
      data: { "*elements": [urn(p)], paging: { start: 0, count: 10, total: 1 } },
      included: [
        profileEntity(p),
        ...p.positions.map((x) => ({
          $type: "com.linkedin.voyager.dash.identity.profile.Position",
          title: x.title,
          companyName: x.company,
          dateRange: { start: x.start, ...(x.end ? { end: x.end } : {}) },
        })),
      ],
    });
  }

  function contactInfo(res, vanity) {
    const p = PEOPLE.find((x) => x.vanity === vanity || x.id === vanity);
    if (!p) return json(res, 404, { status: 404 });
    json(res, 200, {
      emailAddress: p.email,
      phoneNumbers: p.phone ? [{ number: p.phone, type: "WORK" }] : [],
      websites: [],
    });
  }

  // Switches for the failure cases: any status, content type, body bytes and delay.
  async function answer(res, url) {
    const q = url.searchParams;
    const delay = Number(q.get("delay") || 0);
    if (delay) await sleep(delay);
    const type = q.has("type")
      ? q.get("type") === "none"
        ? null
        : Buffer.from(q.get("type"), "utf8").toString("latin1")
      : "application/json";
    const body = q.has("hex")
      ? Buffer.from(q.get("hex"), "hex")
      : Buffer.from((q.get("text") ?? "").repeat(Number(q.get("repeat") || 1)), "utf8");
    res.writeHead(Number(q.get("status") || 200), type ? { "content-type": type } : {});
    res.end(body);
  }

  const echo = (req, res) => {
    const names = [];
    for (let i = 0; i < req.rawHeaders.length; i += 2) names.push(req.rawHeaders[i].toLowerCase());
    json(res, 200, { host: req.headers.host, path: req.url, headers: req.headers, order: names }, "application/json");
  };

  function voyager(req, res, url) {
    const path = url.pathname;
    if (path.startsWith("/voyager/api/test/answer")) return answer(res, url);
    if (path === "/voyager/api/test/redirect")
      return send(res, 302, null, "", { location: url.searchParams.get("to") });
    if (path === "/voyager/api/test/echo") return echo(req, res);
    const session = signedIn(req);
    if (!session) return json(res, 401, { status: 401 });
    if (req.headers["csrf-token"] !== session.csrf)
      return json(res, 403, { status: 403, message: "CSRF check failed" });
    if (path === "/voyager/api/me") {
      if (control.meStatus) return json(res, control.meStatus, { status: control.meStatus });
      return json(res, 200, {
        plainId: 4711,
        miniProfile: {
          entityUrn: `urn:li:fs_miniProfile:${ME.id}`,
          firstName: ME.first,
          lastName: ME.last,
          publicIdentifier: ME.vanity,
          occupation: ME.headline,
        },
      });
    }
    if (path === "/voyager/api/relationships/dash/connections") return connections(res, url);
    if (path === "/voyager/api/identity/dash/profiles" && url.searchParams.get("q") === "memberIdentity") {
      return dashProfile(res, url.searchParams.get("memberIdentity") || "");
    }
    let m = path.match(/^\/voyager\/api\/identity\/profiles\/([^/]+)\/profileView$/);
    if (m) return profileView(res, decodeURIComponent(m[1]));
    m = path.match(/^\/voyager\/api\/identity\/profiles\/([^/]+)\/profileContactInfo$/);
    if (m) return contactInfo(res, decodeURIComponent(m[1]));
    json(res, 200, { elements: [], paging: { start: 0, count: 10, total: 0 } });
  }

  function media(req, res, url) {
    const m = url.pathname.match(/^\/dms\/image\/([^/]+)\/photo-(\d+)\.png$/);
    const who = m && [...PEOPLE, ME].find((p) => p.id === m[1]);
    if (who) return send(res, 200, "image/png", avatarPng(who.color, Math.min(Number(m[2]), 400)));
    if (url.pathname === "/test/answer") return answer(res, url);
    if (url.pathname === "/test/echo") return echo(req, res);
    send(res, 404, "text/plain", "not found");
  }

  async function linkedin(req, res, url) {
    const path = url.pathname;
    // Every visitor gets a browser cookie first, as the real site does.
    const cookies = parseCookies(req.headers.cookie);
    const extra = cookies.bcookie
      ? {}
      : {
          "set-cookie": [
            `bcookie="v=2&${randomBytes(6).toString("hex")}"; Domain=.${HOSTS.bare}; Path=/; Secure; Max-Age=31536000; SameSite=None`,
          ],
        };
    const withCookie = (fn) => {
      for (const [k, v] of Object.entries(extra)) res.setHeader(k, v);
      fn();
    };
    if (path.startsWith("/voyager/api/")) return voyager(req, res, url);
    if (control.divert) {
      const to = control.divert;
      control.divert = null;
      return send(res, 302, null, "", { location: to });
    }
    if (path === "/echo") return echo(req, res);
    if (path === "/login" || path === "/uas/login") {
      return withCookie(() =>
        page(
          res,
          "LinkedIn Login",
          `<div class="card"><h2>Sign in</h2>
<form method="post" action="/checkpoint/lg/login-submit"><input name="session_key" id="username" placeholder="Email or phone" autocomplete="username">
<input name="session_password" id="password" type="password" placeholder="Password" autocomplete="current-password">
<button type="submit" id="sign-in">Sign in</button></form></div>`,
          // A test switch: the page signs in by itself, as a user typing would.
          control.autoLogin
            ? `addEventListener('load', () => { username.value = 'tess@example.test';
password.value = 'secret'; document.querySelector('form').submit(); });`
            : "",
        ),
      );
    }
    if (path === "/checkpoint/lg/login-submit" && req.method === "POST") {
      let body = "";
      for await (const part of req) body += part;
      const form = new URLSearchParams(body);
      if (!form.get("session_key") || !form.get("session_password"))
        return send(res, 303, null, "", { location: "/login?error=1" });
      if (form.get("session_password") === "challenge")
        return send(res, 303, null, "", { location: "/checkpoint/challenge/AgHx1?ut=1" });
      const token = `AQED${randomBytes(24).toString("base64url")}`;
      const csrf = `ajax:${BigInt(`0x${randomBytes(8).toString("hex")}`)}`;
      sessions.set(token, csrf);
      return send(res, 303, null, "", {
        location: "/feed/",
        "set-cookie": [
          `li_at=${token}; Domain=.${HOSTS.linkedin}; Path=/; Secure; HttpOnly; Max-Age=31536000; SameSite=None`,
          `JSESSIONID="${csrf}"; Domain=.${HOSTS.linkedin}; Path=/; Secure; Max-Age=31536000; SameSite=None`,
        ],
      });
    }
    if (path.startsWith("/checkpoint/")) {
      return page(
        res,
        "Security Verification | LinkedIn",
        `<div class="card"><h2>Let’s do a quick security check</h2>
<p class="muted">Solve the puzzle to continue.</p></div>`,
      );
    }
    if (path === "/m/logout/") {
      const session = signedIn(req);
      if (session) sessions.delete(session.token);
      return send(res, 303, null, "", { location: "/login" });
    }
    const signed = signedIn(req);
    if (
      path === "/feed/" ||
      path.startsWith("/mynetwork/") ||
      path.startsWith("/messaging/") ||
      path.startsWith("/in/")
    ) {
      if (!signed)
        return send(res, 303, null, "", { location: `/login?session_redirect=${encodeURIComponent(ORIGIN + path)}` });
      if (path.startsWith("/mynetwork/")) return connectionsPage(res);
      return feed(res, signed);
    }
    if (path === "/") return send(res, 303, null, "", { location: signed ? "/feed/" : "/login" });
    send(res, 404, "text/html", "<h1>Page not found</h1>");
  }

  async function handle(req, res) {
    const host = (req.headers.host || "").replace(/:\d+$/, "");
    const url = new URL(req.url, `https://${host}`);
    control.requests.push({
      host,
      path: req.url,
      cookie: req.headers.cookie || null,
      csrf: req.headers["csrf-token"] ?? null,
      referer: req.headers.referer ?? null,
    });
    if (control.requests.length > 500) control.requests.shift();
    try {
      if (host === HOSTS.linkedin || host === HOSTS.bare) return await linkedin(req, res, url);
      if (host === HOSTS.media) return media(req, res, url);
      if (host === HOSTS.elsewhere) {
        if (url.pathname === "/redirect") return send(res, 302, null, "", { location: url.searchParams.get("to") });
        if (url.pathname === "/test/answer") return answer(res, url);
        return echo(req, res);
      }
      send(res, 421, "text/plain", `unknown host ${host}`);
    } catch (e) {
      if (!res.headersSent) send(res, 500, "text/plain", String(e));
    }
  }

  // GET /__control?me=429 (status of /voyager/api/me; 0 resets), ?connections=429 (the same for the
  // connection list), ?autologin=1 (the sign-in page
  // submits its form by itself; 0 ends that), ?divert=<address> (the next page asked of LinkedIn
  // redirects there, once), ?requests=1 (the requests seen, oldest first), ?clear=1 (forget them).
  function controlRequest(req, res) {
    const url = new URL(req.url, "http://control");
    if (url.searchParams.has("me")) control.meStatus = Number(url.searchParams.get("me")) || null;
    if (url.searchParams.has("connections"))
      control.connectionsStatus = Number(url.searchParams.get("connections")) || null;
    if (url.searchParams.has("clear")) control.requests.length = 0;
    if (url.searchParams.has("autologin")) control.autoLogin = url.searchParams.get("autologin") === "1";
    if (url.searchParams.has("divert")) control.divert = url.searchParams.get("divert") || null;
    const body = url.searchParams.has("requests")
      ? control.requests
      : { meStatus: control.meStatus, connectionsStatus: control.connectionsStatus, autoLogin: control.autoLogin };
    send(res, 200, "application/json", JSON.stringify(body));
  }

  return { handle, controlRequest };
}

export async function startSite({ tlsPort = 0, proxyPort = 0, certDir = join(tmpdir(), "linkedin-site-cert") } = {}) {
  const { cert, key } = ensureCertificate(certDir);
  const site = createSite();
  const tls = createHttpsServer({ cert: readFileSync(cert), key: readFileSync(key) }, site.handle);
  await new Promise((r) => tls.listen(tlsPort, "127.0.0.1", r));
  const known = new Set(Object.values(HOSTS));
  const proxy = createHttpServer((req, res) => {
    if (req.url.startsWith("/__control")) return site.controlRequest(req, res);
    res.writeHead(502, { "content-type": "text/plain" });
    res.end("only HTTPS tunnels to the test hosts");
  });
  proxy.on("connect", (req, socket, head) => {
    const [host, port] = req.url.split(":");
    if (!known.has(host) || port !== "443") {
      socket.end("HTTP/1.1 502 Bad Gateway\r\n\r\n");
      return;
    }
    const upstream = connect(tls.address().port, "127.0.0.1", () => {
      socket.write("HTTP/1.1 200 Connection Established\r\n\r\n");
      if (head.length) upstream.write(head);
      upstream.pipe(socket);
      socket.pipe(upstream);
    });
    const drop = () => {
      upstream.destroy();
      socket.destroy();
    };
    upstream.on("error", drop);
    socket.on("error", drop);
  });
  await new Promise((r) => proxy.listen(proxyPort, "127.0.0.1", r));
  return {
    tlsPort: tls.address().port,
    proxyPort: proxy.address().port,
    cert,
    close: () => Promise.all([new Promise((r) => tls.close(r)), new Promise((r) => proxy.close(r))]),
  };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const arg = (name, fallback) => {
    const i = process.argv.indexOf(`--${name}`);
    return i > 0 ? process.argv[i + 1] : fallback;
  };
  const started = await startSite({
    tlsPort: Number(arg("tls-port", 0)),
    proxyPort: Number(arg("proxy-port", 0)),
    certDir: arg("cert-dir", join(tmpdir(), "linkedin-site-cert")),
  });
  process.stdout.write(
    `${JSON.stringify({ tlsPort: started.tlsPort, proxyPort: started.proxyPort, cert: started.cert })}\n`,
  );
  // Ends with its parent: a test that dies must not leave the site running.
  process.stdin.on("end", () => process.exit(0));
  process.stdin.resume();
  for (const s of ["SIGINT", "SIGTERM"]) process.on(s, () => process.exit(0));
}
