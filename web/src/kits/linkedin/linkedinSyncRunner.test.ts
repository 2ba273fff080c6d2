import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SyncLeaseResult } from "@pylo/contract";
import { linkedInAgentEndpoints } from "../../api";
import type { LinkedinBridge, PlatformStorage } from "../../platform";
import {
  LEASE_OWNER_KEY,
  VoyagerPaths,
  classifyVoyagerStatus,
  executeTask,
  leaseOwnerId,
  rewritePagingParams,
  runNextTask,
  startSyncLoop,
  tickInterval,
  type RunnerContext,
} from "./linkedinSyncRunner";

const ACCOUNT = "33333333-0000-4000-8000-000000000001";
const TASK = "44444444-0000-4000-8000-000000000001";
const URN = "urn:li:fsd_profile:ACoAAB1";

type Answer = unknown | ((path: string) => unknown);

/** A bridge whose fetch answers each path from a list of answers, in call order. */
function fakeBridge(answers: Answer[] = [], extra: Partial<LinkedinBridge> = {}) {
  const paths: string[] = [];
  const bridge: LinkedinBridge = {
    available: true,
    openLogin: vi.fn(async () => null),
    hide: vi.fn(async () => null),
    clearSession: vi.fn(async () => null),
    isOpen: vi.fn(async () => true),
    sessionStatus: vi.fn(async () => ({ windowOpen: true, href: null, urlLooksLoggedIn: true })),
    voyagerCall: vi.fn(async () => ({ ok: true, paths: [] })),
    voyagerFetch: vi.fn(async (path: string) => {
      paths.push(path);
      const answer = answers[paths.length - 1] ?? { ok: false, status: 404, body: null, text: "" };
      return typeof answer === "function" ? (answer as (p: string) => unknown)(path) : answer;
    }),
    voyagerDownload: vi.fn(async () => ({ ok: true, status: 200, contentType: "image/png", base64: "iVBORw==" })),
    ...extra,
  };
  return { bridge, paths };
}

const ok = (body: unknown) => ({ ok: true, status: 200, body, text: JSON.stringify(body) });
const status = (code: number, text = "") => ({ ok: code < 400, status: code, body: null, text });

function fakeApi(lease?: Partial<SyncLeaseResult>) {
  return {
    sync: {
      lease: vi.fn(async () => ({ needsRelogin: false, needsCaptcha: false, pausedUntil: null, tasks: [], ...lease })),
      complete: vi.fn(async (_input: Record<string, unknown>) => ({ ok: true })),
      pause: vi.fn(async (_input: Record<string, unknown>) => ({ pausedUntil: null })),
    },
  };
}

function context(
  bridge: LinkedinBridge,
  api = fakeApi(),
  fetchFn?: typeof fetch,
): RunnerContext & { api: ReturnType<typeof fakeApi> } {
  return {
    connectedAccountId: ACCOUNT,
    leaseOwner: "desk-test",
    bridge,
    api,
    photos: linkedInAgentEndpoints({
      apiBase: "http://api.test",
      fetch: fetchFn ?? vi.fn(async () => new Response(JSON.stringify({ pictureStorageUrl: "/p/1" }), { status: 200 })),
      connectedAccountId: ACCOUNT,
      agentToken: "li_secret",
    }),
  };
}

const task = (kind: string, payload: Record<string, unknown> = {}) => ({ id: TASK, kind, payload });

/** What the task reported: the `sync.complete` inputs and the pauses, without the ids. */
function reported(api: ReturnType<typeof fakeApi>) {
  return {
    completes: api.sync.complete.mock.calls.map(([input]) => {
      const { taskId: _t, connectedAccountId: _c, leaseOwner: _l, ...rest } = input;
      return rest;
    }),
    pauses: api.sync.pause.mock.calls.map(([input]) => {
      const { connectedAccountId: _c, ...rest } = input;
      return rest;
    }),
  };
}

const page = (n: number) => ({
  elements: Array.from({ length: n }, (_, i) => ({ entityUrn: `urn:li:fsd_profile:P${i}`, firstName: `P${i}` })),
  paging: { start: 0, count: 40 },
});

describe("classifyVoyagerStatus", () => {
  it.each([
    [200, null],
    [301, null],
    [302, "authwall"],
    [399, null],
    [400, "http_error"],
    [401, "authwall"],
    [403, "checkpoint"],
    [404, "http_error"],
    [429, "rate_limit"],
    [500, "http_error"],
    [999, "authwall"],
  ])("%i gives %s", (code, expected) => {
    expect(classifyVoyagerStatus(code)).toBe(expected);
  });
});

describe("rewritePagingParams", () => {
  it.each([
    ["query form", "/voyager/api/x?count=10&start=0&q=a", "/voyager/api/x?count=40&start=120&q=a"],
    ["no paging: start appended, no count", "/voyager/api/x?q=a", "/voyager/api/x?q=a&start=120"],
    ["no query at all", "/voyager/api/x", "/voyager/api/x?start=120"],
    [
      "Rest.li tuple form",
      "/voyager/api/graphql?variables=(start:0,count:10,q:search)",
      "/voyager/api/graphql?variables=(start:120,count:40,q:search)",
    ],
    ["only the first occurrence", "/v?start=1&start=2", "/v?start=120&start=2"],
    ["a name that merely ends in start is not paging", "/v?restart=5", "/v?restart=5&start=120"],
  ])("%s", (_name, path, expected) => {
    expect(rewritePagingParams(path, 120, 40)).toBe(expected);
  });
});

describe("executeTask", () => {
  const candidates = (start: number) => [
    `${VoyagerPaths.connectionsDashWithProfile}&start=${start}&count=40`,
    `/voyager/api/relationships/dash/connections?q=search&sortType=RECENTLY_ADDED&start=${start}&count=40`,
    `/voyager/api/relationships/dash/connections?decorationId=com.linkedin.voyager.dash.deco.web.mynetwork.ConnectionList-16&q=search&start=${start}&count=40`,
  ];

  interface Case {
    name: string;
    task: ReturnType<typeof task>;
    answers: Answer[];
    observed?: unknown;
    paths?: string[];
    complete: Record<string, unknown>;
    pause?: Record<string, unknown>;
  }

  it.each<Case>([
    {
      name: "a connection page from the cursor, with the next cursor",
      task: task("connections_page", { cursor: "120" }),
      answers: [ok(page(40))],
      paths: candidates(120).slice(0, 1),
      complete: {
        ok: true,
        result: {
          records: expect.arrayContaining([
            {
              provider: "linkedin",
              externalId: "urn:li:fsd_profile:P0",
              recordKind: "connection",
              displayName: "P0",
              headline: null,
              vanityName: null,
              pictureUrl: null,
            },
          ]),
          nextCursor: "40",
        },
      },
    },
    {
      name: "a cursor that is no number reads from 0",
      task: task("connections_page", { cursor: "abc" }),
      answers: [ok(page(1))],
      paths: candidates(0).slice(0, 1),
      complete: { ok: true, result: expect.objectContaining({ nextCursor: null }) },
    },
    {
      name: "an empty cursor reads from 0",
      task: task("connections_page", { cursor: "" }),
      answers: [ok(page(1))],
      paths: candidates(0).slice(0, 1),
      complete: expect.objectContaining({ ok: true }),
    },
    {
      name: "a numeric cursor",
      task: task("connections_page", { cursor: 80 }),
      answers: [ok(page(1))],
      paths: candidates(80).slice(0, 1),
      complete: expect.objectContaining({ ok: true }),
    },
    {
      name: "a 404 moves on to the next candidate",
      task: task("connections_page", {}),
      answers: [status(404), ok(page(2))],
      paths: candidates(0).slice(0, 2),
      complete: { ok: true, result: expect.objectContaining({ records: expect.any(Array) }) },
    },
    {
      name: "a 401 fails at once and asks for a new sign-in",
      task: task("connections_page", {}),
      answers: [status(401, "<html>authwall</html>")],
      paths: candidates(0).slice(0, 1),
      complete: { ok: false, errorCode: "authwall:401" },
      pause: { reason: "relogin", messageCode: "authwall" },
    },
    {
      name: "a non-JSON answer completes with nothing",
      task: task("connections_page", {}),
      answers: [{ ok: true, status: 200, body: null, text: "<html>" }],
      complete: { ok: true, result: { records: [], nextCursor: null } },
    },
    {
      name: "observed paths after three 400s, query form",
      task: task("connections_page", { cursor: "40" }),
      answers: [status(400), status(400), status(400), ok(page(3))],
      observed: { ok: true, paths: ["/voyager/api/relationships/connections?count=10&start=0", 7] },
      paths: [...candidates(40), "/voyager/api/relationships/connections?count=40&start=40"],
      complete: expect.objectContaining({ ok: true }),
    },
    {
      name: "observed paths: any error moves on, the last one fails the task",
      task: task("connections_page", {}),
      answers: [status(400), status(400), status(400), status(401), status(500)],
      observed: { ok: true, paths: ["/voyager/api/a", "/voyager/api/b?x=1"] },
      paths: [...candidates(0), "/voyager/api/a?start=0", "/voyager/api/b?x=1&start=0"],
      complete: { ok: false, errorCode: "http_error:500" },
    },
    {
      name: "no observed paths: the last candidate's error with the count of observed paths",
      task: task("connections_page", {}),
      answers: [status(400), status(400), { ok: false, status: 0, code: "network", message: "connection refused" }],
      complete: { ok: false, errorCode: "http_error:network: connection refused [obs=0]" },
    },
    {
      name: "a 403 asks for a captcha, whatever the text says",
      task: task("connections_page", {}),
      answers: [status(403, "forbidden")],
      complete: { ok: false, errorCode: "checkpoint:403" },
      pause: { reason: "captcha", messageCode: "checkpoint" },
    },
    {
      name: "a 302 is an authwall although below 400",
      task: task("connections_page", {}),
      answers: [{ ok: true, status: 302, body: null, text: "" }],
      complete: { ok: false, errorCode: "authwall:302" },
      pause: { reason: "relogin", messageCode: "authwall" },
    },
    {
      name: "a 429 cools the account down for 24 hours",
      task: task("connections_page", {}),
      answers: [status(429)],
      complete: { ok: false, errorCode: "rate_limit:429" },
      pause: { reason: "cooldown", cooldownHours: 24, messageCode: "rate_limit" },
    },
    {
      name: "no session",
      task: task("connections_page", {}),
      answers: [{ ok: false, status: 0, code: "not_logged_in" }],
      complete: { ok: false, errorCode: "not_logged_in:not_logged_in" },
      pause: { reason: "relogin", messageCode: "not_logged_in" },
    },
    {
      name: "a shell answer that is no object",
      task: task("connections_page", {}),
      answers: ["weird"],
      complete: { ok: false, errorCode: "parse_error:parse_error" },
    },
    {
      name: "a profile by its public identifier",
      task: task("enrich_profile", { profileUrn: URN, vanityName: "ada" }),
      answers: [ok({ entityUrn: URN, firstName: "Ada", headline: "Analyst" })],
      paths: [VoyagerPaths.profileDash("ada")],
      complete: {
        ok: true,
        result: {
          record: {
            provider: "linkedin",
            externalId: URN,
            recordKind: "profile",
            displayName: "Ada",
            headline: "Analyst",
            vanityName: "ada",
            pictureUrl: null,
            experience: [],
          },
        },
      },
    },
    {
      name: "a profile by its URN, retried once without decoration after a 500",
      task: task("enrich_profile", { profileUrn: "urn:li:fs_miniProfile:ACo9" }),
      answers: [status(500), status(401)],
      paths: [
        VoyagerPaths.profileDash("ACo9"),
        "/voyager/api/identity/dash/profiles?q=memberIdentity&memberIdentity=ACo9",
      ],
      complete: { ok: false, errorCode: "authwall:401" },
      pause: { reason: "relogin", messageCode: "authwall" },
    },
    {
      name: "an empty profile",
      task: task("enrich_profile", { profileUrn: URN }),
      answers: [ok({ data: {} })],
      complete: { ok: false, errorCode: "parse_error:empty profile" },
    },
    {
      name: "contact info by the URN's identifier",
      task: task("fetch_contact_info", { linkedinConnectionId: "c1", profileUrn: URN }),
      answers: [ok({ emailAddress: "ada@example.com" })],
      paths: ["/voyager/api/identity/profiles/ACoAAB1/profileContactInfo"],
      complete: { ok: true, result: { linkedinConnectionId: "c1", email: "ada@example.com", phone: null } },
    },
    {
      name: "contact info without any identifier asks LinkedIn nothing",
      task: task("fetch_contact_info", { linkedinConnectionId: "c1" }),
      answers: [],
      paths: [],
      complete: { ok: true, result: { linkedinConnectionId: "c1", email: null, phone: null } },
    },
    {
      name: "contact info with an empty public identifier asks LinkedIn nothing, URN or not",
      task: task("fetch_contact_info", { linkedinConnectionId: "c1", vanityName: "", profileUrn: URN }),
      answers: [],
      paths: [],
      complete: { ok: true, result: { linkedinConnectionId: "c1", email: null, phone: null } },
    },
    {
      name: "a photo task without an address",
      task: task("download_photo", { personId: "p" }),
      answers: [],
      complete: { ok: false, errorCode: "parse_error:no picture url" },
    },
    {
      name: "a kind the runner does not know",
      task: task("send_message", {}),
      answers: [],
      complete: { ok: false, errorCode: "unknown_kind" },
    },
  ])("$name", async ({ task: t, answers, observed, paths: expectedPaths, complete, pause }) => {
    const { bridge, paths } = fakeBridge(
      answers,
      observed === undefined ? {} : { voyagerCall: vi.fn(async () => observed) },
    );
    const ctx = context(bridge);
    await executeTask(t, ctx);
    const { completes, pauses } = reported(ctx.api);
    expect(completes).toEqual([complete]);
    expect(pauses).toEqual(pause ? [pause] : []);
    if (expectedPaths) expect(paths).toEqual(expectedPaths);
  });

  it("asks the page for the connection paths it has seen only after the candidates failed", async () => {
    const voyagerCall = vi.fn(async () => ({ ok: true, paths: ["/voyager/api/x?(start:0,count:10)"] }));
    const { bridge, paths } = fakeBridge([status(400), status(400), status(400), ok(page(1))], { voyagerCall });
    await executeTask(task("connections_page", { cursor: "80" }), context(bridge));
    expect(voyagerCall).toHaveBeenCalledWith("observed", { contains: "connection" });
    expect(paths.at(-1)).toBe("/voyager/api/x?(start:80,count:40)");
  });

  it("fails the task with the failure of the observed call itself", async () => {
    const { bridge } = fakeBridge([status(400), status(400), status(400)], {
      voyagerCall: vi.fn(async () => Promise.reject("LinkedIn Voyager-Aufruf Timeout (Session/Fenster pruefen)")),
    });
    const ctx = context(bridge);
    await executeTask(task("connections_page", {}), ctx);
    expect(reported(ctx.api).completes).toEqual([
      { ok: false, errorCode: "http_error:LinkedIn Voyager-Aufruf Timeout (Session/Fenster pruefen)" },
    ]);
  });

  describe("photos", () => {
    const photoTask = task("download_photo", {
      pictureCdnUrl: "https://media.licdn.example/p.jpg",
      personId: "p1",
      linkedinConnectionId: "c1",
    });

    it("downloads through the shell and uploads with the agent token, as JPEG when the type is missing", async () => {
      const { bridge } = fakeBridge([], {
        voyagerDownload: vi.fn(async () => ({ ok: true, status: 200, base64: "/9j/" })),
      });
      const upload = vi.fn(
        async (_url: string | URL | Request, _init?: RequestInit) =>
          new Response(JSON.stringify({ pictureStorageUrl: "/api/v1/linkedin/photo/a/b" }), { status: 200 }),
      );
      const ctx = context(bridge, fakeApi(), upload as unknown as typeof fetch);
      await executeTask(photoTask, ctx);
      const [url, init] = upload.mock.calls[0]!;
      expect(url).toBe(`http://api.test/api/v1/linkedin/photo/${ACCOUNT}`);
      expect(init?.headers).toEqual({ Authorization: "Bearer li_secret", "Content-Type": "application/json" });
      expect(JSON.parse(String(init?.body))).toEqual({
        personId: "p1",
        linkedinConnectionId: "c1",
        contentType: "image/jpeg",
        base64: "/9j/",
      });
      expect(reported(ctx.api).completes).toEqual([
        {
          ok: true,
          result: { pictureStorageUrl: "/api/v1/linkedin/photo/a/b", personId: "p1", linkedinConnectionId: "c1" },
        },
      ]);
    });

    it.each<[string, unknown, Response, string]>([
      ["a missing image", { ok: false, status: 404 }, new Response("{}"), "http_error:404"],
      ["a download without data", { ok: true, status: 200 }, new Response("{}"), "http_error:200"],
      [
        "a failed upload",
        { ok: true, status: 200, base64: "x" },
        new Response("no", { status: 500 }),
        "http_error:500",
      ],
      [
        "an upload answer that is no JSON",
        { ok: true, status: 200, base64: "x" },
        new Response("<html>", { status: 200 }),
        expect.stringMatching(/^http_error:.+/) as unknown as string,
      ],
    ])("%s fails the task", async (_name, download, response, errorCode) => {
      const { bridge } = fakeBridge([], { voyagerDownload: vi.fn(async () => download) });
      const ctx = context(bridge, fakeApi(), vi.fn(async () => response) as unknown as typeof fetch);
      await executeTask(photoTask, ctx);
      expect(reported(ctx.api)).toEqual({ completes: [{ ok: false, errorCode }], pauses: [] });
    });
  });

  it("reports a successful task whose completion failed once more as failed", async () => {
    const { bridge } = fakeBridge([ok(page(1))]);
    const ctx = context(bridge);
    ctx.api.sync.complete.mockRejectedValueOnce(new Error("Die Aufgabe ist nicht (mehr) an diesen Client verliehen."));
    await executeTask(task("connections_page", {}), ctx);
    expect(reported(ctx.api).completes).toEqual([
      expect.objectContaining({ ok: true }),
      { ok: false, errorCode: "http_error:Die Aufgabe ist nicht (mehr) an diesen Client verliehen." },
    ]);
  });

  it("cuts the detail to 60 characters", async () => {
    const { bridge } = fakeBridge([
      status(400),
      status(400),
      { ok: false, status: 0, code: "network", message: "x".repeat(100) },
    ]);
    const ctx = context(bridge);
    await executeTask(task("connections_page", {}), ctx);
    expect(reported(ctx.api).completes[0]!.errorCode).toBe(`http_error:network: ${"x".repeat(51)}`);
  });

  it("leaves the task to run out when the pause cannot be recorded", async () => {
    const { bridge } = fakeBridge([status(429)]);
    const ctx = context(bridge);
    ctx.api.sync.pause.mockRejectedValueOnce(new Error("offline"));
    await expect(executeTask(task("connections_page", {}), ctx)).rejects.toThrow("offline");
    expect(ctx.api.sync.complete).not.toHaveBeenCalled();
  });
});

describe("runNextTask", () => {
  it.each<[string, Partial<SyncLeaseResult>, string]>([
    ["a new sign-in is needed", { needsRelogin: true, tasks: [task("connections_page")] }, "needs_relogin"],
    ["a captcha is needed", { needsCaptcha: true }, "needs_captcha"],
    ["a pause is in force", { pausedUntil: "2030-01-01T00:00:00.000Z", tasks: [task("connections_page")] }, "idle"],
    ["the queue is empty", {}, "idle"],
    ["a task is leased", { tasks: [task("fetch_contact_info", { linkedinConnectionId: "c" })] }, "ran"],
  ])("when %s: %s", async (_name, lease, outcome) => {
    const api = fakeApi(lease);
    const ctx = context(fakeBridge().bridge, api);
    expect(await runNextTask(ctx)).toBe(outcome);
    expect(api.sync.lease).toHaveBeenCalledWith({ connectedAccountId: ACCOUNT, leaseOwner: "desk-test", limit: 1 });
    expect(api.sync.complete).toHaveBeenCalledTimes(outcome === "ran" ? 1 : 0);
  });

  it("leases nothing without the desktop bridge", async () => {
    const api = fakeApi({ tasks: [task("connections_page")] });
    const ctx = context({ ...fakeBridge().bridge, available: false }, api);
    expect(await runNextTask(ctx)).toBe("idle");
    expect(api.sync.lease).not.toHaveBeenCalled();
  });
});

describe("leaseOwnerId", () => {
  const memory = (): PlatformStorage & { data: Map<string, string> } => {
    const data = new Map<string, string>();
    return {
      data,
      get: (k) => data.get(k) ?? null,
      set: (k, v) => void data.set(k, v),
      remove: (k) => void data.delete(k),
    };
  };

  it("makes one id per installation and keeps it", () => {
    const storage = memory();
    const id = leaseOwnerId(storage);
    expect(id).toMatch(/^desk-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(storage.data.get(LEASE_OWNER_KEY)).toBe(id);
    expect(leaseOwnerId(storage)).toBe(id);
  });

  it('is "desktop" when local storage keeps nothing', () => {
    expect(leaseOwnerId({ get: () => null, set: () => undefined, remove: () => undefined })).toBe("desktop");
  });
});

describe("tickInterval: the loop's pace from the build", () => {
  it.each([
    ["unset", undefined, 45_000],
    ["a whole number of milliseconds", "1500", 1500],
    ["zero, which would spin", "0", 45_000],
    ["empty", "", 45_000],
    ["a fraction", "1.5", 45_000],
    ["negative", "-100", 45_000],
    ["not a number", "fast", 45_000],
  ])("%s", (_name, setting, expected) => {
    expect(tickInterval(setting)).toBe(expected);
  });
});

describe("startSyncLoop", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const storage: PlatformStorage = { get: () => "desk-loop", set: () => undefined, remove: () => undefined };

  function loop(
    view: Partial<{ status: string; cooldownActive: boolean; needsRelogin: boolean; needsCaptcha: boolean }>,
    lease: Partial<SyncLeaseResult> = {},
  ) {
    const api = fakeApi(lease);
    const heartbeat = vi.fn(async () => undefined);
    const events = { relogin: vi.fn(), captcha: vi.fn(), ran: vi.fn() };
    const { leaseOwner: _owner, ...ctx } = context(fakeBridge().bridge, api);
    const stop = startSyncLoop({
      view: { status: "active", cooldownActive: false, needsRelogin: false, needsCaptcha: false, ...view },
      context: ctx,
      storage,
      heartbeat,
      onNeedsRelogin: events.relogin,
      onNeedsCaptcha: events.captcha,
      onTaskRan: events.ran,
    });
    return { api, heartbeat, events, stop };
  }

  it("beats and ticks at once, then every 30 s and 45 s, and stops cleanly", async () => {
    const { api, heartbeat, stop } = loop({});
    await vi.advanceTimersByTimeAsync(0);
    expect(heartbeat).toHaveBeenCalledTimes(1);
    expect(api.sync.lease).toHaveBeenCalledTimes(1);
    expect(api.sync.lease).toHaveBeenCalledWith(expect.objectContaining({ leaseOwner: "desk-loop" }));
    await vi.advanceTimersByTimeAsync(90_000);
    expect(heartbeat).toHaveBeenCalledTimes(4);
    expect(api.sync.lease).toHaveBeenCalledTimes(3);
    stop();
    await vi.advanceTimersByTimeAsync(300_000);
    expect(heartbeat).toHaveBeenCalledTimes(4);
    expect(api.sync.lease).toHaveBeenCalledTimes(3);
  });

  it.each([
    ["a cooldown", { cooldownActive: true }],
    ["a pending relogin", { needsRelogin: true }],
    ["a pending captcha", { needsCaptcha: true }],
    ["a connection that is not active yet", { status: "pending" }],
  ])("leases nothing during %s, but keeps the heartbeat", async (_name, view) => {
    const { api, heartbeat, stop } = loop(view);
    await vi.advanceTimersByTimeAsync(100_000);
    expect(api.sync.lease).not.toHaveBeenCalled();
    expect(heartbeat).toHaveBeenCalledTimes(4);
    stop();
  });

  it("reports what the lease answered at every tick, and survives a failing lease", async () => {
    const { api, events, stop } = loop({}, { needsRelogin: true });
    await vi.advanceTimersByTimeAsync(45_000);
    expect(events.relogin).toHaveBeenCalledTimes(2);
    api.sync.lease.mockRejectedValueOnce(new Error("offline"));
    await vi.advanceTimersByTimeAsync(45_000);
    expect(events.relogin).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(45_000);
    expect(events.relogin).toHaveBeenCalledTimes(3);
    stop();
  });
});
