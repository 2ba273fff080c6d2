// The desktop program's LinkedIn bridge script, its own text taken from the shell's sources, run
// in a small stand-in for the LinkedIn page: the cases a real page rarely shows on demand (a full
// address list, a page fetch that throws, a report that cannot be delivered).
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createContext, runInContext } from "node:vm";

const header = readFileSync(
  new URL("../../../apps/desktop/src/shell/linkedin_bridge_script.hpp", import.meta.url),
  "utf8",
);
const SCRIPT = header
  .slice(header.indexOf('R"js(') + 5, header.lastIndexOf(')js"'))
  .replace("__PYLO_LINKEDIN_DOMAIN__", JSON.stringify("linkedin.test"));

const ORIGIN = "https://www.linkedin.test";
// Values made inside the page come from its own realm; compared as plain data.
const plain = (value) => JSON.parse(JSON.stringify(value));

// A signed-in LinkedIn page with the script installed. `fetch` is the page's own; `ipc` the
// shell's command bridge (absent when null). Timers run at once; their delays are noted.
function page({ fetch = async () => new Response("{}"), ipc = null } = {}) {
  const delays = [];
  const xhrOpened = [];
  class XMLHttpRequest {
    open(method, address) {
      xhrOpened.push(address);
    }
  }
  const window = {
    fetch,
    XMLHttpRequest,
    btoa,
    location: { href: `${ORIGIN}/feed/`, hostname: "www.linkedin.test", origin: ORIGIN },
    document: { cookie: 'JSESSIONID="ajax:123"; lang=v=2', readyState: "complete", visibilityState: "visible" },
    setTimeout: (fn, ms) => {
      delays.push(ms);
      return setTimeout(fn, 0);
    },
    ...(ipc ? { __PYLO_IPC__: ipc } : {}),
  };
  window.window = window;
  const context = createContext(window);
  runInContext(SCRIPT, context);
  return { window, li: window.__pyloLi, delays, xhrOpened };
}

test("the recorded addresses keep the newest 60, the oldest leaving first", async () => {
  const { window, li } = page();
  for (let i = 1; i <= 61; i++) await window.fetch(`/voyager/api/things/${i}`);
  const observed = plain(li.observed());
  assert.equal(observed.length, 60);
  assert.equal(observed[0], "/voyager/api/things/2");
  assert.equal(observed[59], "/voyager/api/things/61");

  // An address seen again keeps its place; a full address counts by its path; others are not kept.
  await window.fetch("/voyager/api/things/2");
  await window.fetch(`${ORIGIN}/voyager/api/things/62`);
  await window.fetch("/feed/updates");
  new window.XMLHttpRequest().open("GET", "/voyager/api/things/63");
  assert.deepEqual(plain(li.observed().slice(0, 1)), ["/voyager/api/things/4"]);
  assert.deepEqual(plain(li.observed().slice(-3)), [
    "/voyager/api/things/61",
    "/voyager/api/things/62",
    "/voyager/api/things/63",
  ]);
});

test("a page fetch that throws is tried once more after 1.5 s", async (t) => {
  const cases = [
    {
      name: "thrown once: the second answer counts",
      failures: 1,
      calls: 2,
      reported: { ok: true, status: 200, body: { a: 1 }, text: '{"a":1}' },
    },
    {
      name: "thrown twice: the operation fails with the page's state",
      failures: 2,
      calls: 2,
      reported: {
        ok: false,
        code: "parse_error",
        message: "Load failed @https://www.linkedin.test vis=visible ready=complete",
      },
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const sent = [];
      let calls = 0;
      const reports = [];
      const { li, delays } = page({
        fetch: async (path, init) => {
          calls++;
          sent.push({ path, csrf: init.headers["csrf-token"] });
          if (calls <= c.failures) throw new TypeError("Load failed");
          return new Response('{"a":1}', { status: 200 });
        },
        ipc: {
          invoke: async (cmd, args) => {
            reports.push([cmd, args]);
          },
        },
      });
      await li.run("fetch", { path: "/voyager/api/me" }, "r1");
      assert.equal(calls, c.calls);
      assert.deepEqual(sent[sent.length - 1], { path: "/voyager/api/me", csrf: "ajax:123" });
      assert.ok(delays.includes(1500), `delays: ${delays}`);
      assert.deepEqual(plain(reports), [["linkedin_report_result", { id: "r1", payload: c.reported }]]);
      // The bridge's own requests are not among the page's.
      assert.deepEqual(plain(li.observed()), []);
    });
  }
});

test("a result the bridge cannot report is left in the page instead", async (t) => {
  const cases = [
    { name: "no command bridge on the page", ipc: null, stored: true },
    {
      name: "the report is refused",
      ipc: {
        invoke: async () => {
          throw new Error("refused");
        },
      },
      stored: true,
    },
    { name: "the report goes through", ipc: { invoke: async () => null }, stored: false },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { window, li } = page({ ipc: c.ipc });
      await li.run("observed", {}, "r7");
      assert.equal(Object.hasOwn(window, "__pylo_li_store_r7"), c.stored);
      if (c.stored) assert.deepEqual(plain(window.__pylo_li_store_r7), { ok: true, paths: [] });
    });
  }
});

test("a call given to the same page again runs once", async () => {
  let requests = 0;
  const reported = [];
  const { li } = page({
    fetch: async () => {
      requests++;
      return new Response("{}", { status: 200 });
    },
    ipc: {
      invoke: async (cmd, args) => {
        reported.push(args.id);
      },
    },
  });
  await li.run("fetch", { path: "/voyager/api/me" }, "r1");
  await li.run("fetch", { path: "/voyager/api/me" }, "r1");
  await li.run("fetch", { path: "/voyager/api/me" }, "r2");
  assert.equal(requests, 2);
  assert.deepEqual(reported, ["r1", "r2"]);
});
