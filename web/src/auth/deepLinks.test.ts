import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { API_BASE } from "../platform";
import { handleDeepLink, parseDeepLink, startDeepLinks, type DeepLinkEffects, type DeepLinkSource } from "./deepLinks";

describe("parseDeepLink", () => {
  it.each<[string, { path: string; search: string } | null]>([
    ["pylo://auth/callback?code=abc&next=%2Flisten", { path: "/auth/callback", search: "code=abc&next=%2Flisten" }],
    ["pylo://auth/callback/", { path: "/auth/callback", search: "" }],
    ["pylo://auth/callback///?code=x", { path: "/auth/callback", search: "code=x" }],
    ["pylo://auth", { path: "/auth", search: "" }],
    ["pylo://auth/", { path: "/auth", search: "" }],
    ["pylo://netzwerk?search=x", { path: "/netzwerk", search: "search=x" }],
    ["pylo://listen/42/", { path: "/listen/42", search: "" }],
    // Escapes the router could not decode are taken literally rather than breaking the page.
    ["pylo://netzwerk?q=100%", { path: "/netzwerk", search: "q=100%25" }],
    ["pylo://netzwerk?q=%ff&x=%41", { path: "/netzwerk", search: "q=%25ff&x=%2541" }],
    ["pylo://netzwerk/%zz", { path: "/netzwerk/%25zz", search: "" }],
    ["pylo://personen/M%C3%BCller?q=a%20b", { path: "/personen/M%C3%BCller", search: "q=a%20b" }],
    ["pylo://", { path: "/", search: "" }],
    ["pylo:///", { path: "/", search: "" }],
    ["pylo:netzwerk", { path: "/netzwerk", search: "" }],
    // Without a host the path's own slash doubles up; the handler refuses that target.
    ["pylo:///other.example/x", { path: "//other.example/x", search: "" }],
    ["https://auth/callback?code=x", null],
    ["pylox://auth/callback", null],
    ["file:///etc/passwd", null],
    ["kein Link", null],
    ["", null],
  ])("%s", (address, expected) => {
    expect(parseDeepLink(address)).toEqual(expected);
  });
});

type Answer = { status: number; body: unknown } | Error;

/** Effects that record what the handler did, with a server answering from a list. */
function recorder(answers: Answer[] = []) {
  const log: string[] = [];
  const sent: unknown[] = [];
  const effects: DeepLinkEffects = {
    fetch: vi.fn(async (input, init) => {
      sent.push({ url: String(input), method: init?.method, headers: init?.headers, body: init?.body });
      const answer = answers.shift() ?? { status: 500, body: {} };
      if (answer instanceof Error) throw answer;
      return new Response(typeof answer.body === "string" ? answer.body : JSON.stringify(answer.body), {
        status: answer.status,
      });
    }),
    load: (path) => log.push(`load ${path}`),
    storeToken: (token) => log.push(`token ${token}`),
    signedIn: () => log.push("signed in"),
    failed: () => log.push("failed"),
  };
  return { effects, log, sent };
}

describe("handleDeepLink", () => {
  it("exchanges the code once, stores the token, and opens next as a new page", async () => {
    const { effects, log, sent } = recorder([{ status: 200, body: { token: "tok-1" } }]);
    await handleDeepLink("pylo://auth/callback?code=c0de&next=%2Flisten%3Fx%3D1", effects);
    expect(sent).toEqual([
      {
        url: `${API_BASE}/api/v1/desktop-auth/exchange`,
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ code: "c0de" }),
      },
    ]);
    expect(log).toEqual(["token tok-1", "signed in", "load /listen?x=1"]);
  });

  it.each<[string, string, string]>([
    ["no next", "pylo://auth/callback?code=c", "load /"],
    ["an empty next", "pylo://auth/callback?code=c&next=", "load /"],
    ["a protocol-relative next", "pylo://auth/callback?code=c&next=%2F%2Fother.example", "load /"],
    ["a next with a scheme", "pylo://auth/callback?code=c&next=https%3A%2F%2Fother.example", "load /"],
    ["a backslash next", "pylo://auth/callback?code=c&next=%2F%5Cother.example", "load /"],
    ["a trailing slash on the callback", "pylo://auth/callback/?code=c&next=%2Fheute", "load /heute"],
  ])("after the exchange, %s opens the safe target", async (_, address, last) => {
    const { effects, log } = recorder([{ status: 200, body: { token: "t" } }]);
    await handleDeepLink(address, effects);
    expect(log.at(-1)).toBe(last);
  });

  it.each<[string, string, Answer[], number]>([
    ["no code", "pylo://auth/callback?next=%2F", [], 0],
    ["an empty code", "pylo://auth/callback?code=", [], 0],
    ["a refused exchange", "pylo://auth/callback?code=c", [{ status: 400, body: { message: "ungültig" } }], 1],
    ["an answer without token", "pylo://auth/callback?code=c", [{ status: 200, body: {} }], 1],
    ["an empty token", "pylo://auth/callback?code=c", [{ status: 200, body: { token: "" } }], 1],
    ["an unreadable answer", "pylo://auth/callback?code=c", [{ status: 200, body: "<html>" }], 1],
    ["no answer", "pylo://auth/callback?code=c", [new TypeError("Failed to fetch")], 1],
  ])("%s ends in the one failure notice and changes nothing", async (_, address, answers, requests) => {
    const { effects, log, sent } = recorder(answers);
    await handleDeepLink(address, effects);
    expect(log).toEqual(["failed"]);
    expect(sent).toHaveLength(requests);
  });

  it.each<[string, string[]]>([
    ["pylo://netzwerk?search=x", ["load /netzwerk?search=x"]],
    ["pylo://auth", ["load /auth"]],
    ["pylo://settings/konten/", ["load /settings/konten"]],
    // Paths a link opens are held to the same rule as sign-in targets.
    ["pylo:///other.example/x", ["load /"]],
    ["pylo://netzwerk?next=https://other.example", ["load /"]],
    ["https://other.example/", []],
    ["nonsense", []],
  ])("%s", async (address, expected) => {
    const { effects, log, sent } = recorder();
    await handleDeepLink(address, effects);
    expect(log).toEqual(expected);
    expect(sent).toEqual([]);
  });
});

describe("startDeepLinks", () => {
  // With the clock faked, running every timer also lets every pending promise chain run to its
  // end: a call that has not happened after it never will, whatever a delay in the code.
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());
  const settle = () => vi.runAllTimersAsync();

  function source(initial: string[] | Promise<string[]>) {
    let deliver: ((addresses: string[]) => void) | null = null;
    const unsubscribe = vi.fn(async () => {});
    const src: DeepLinkSource = {
      getCurrent: async () => initial,
      subscribe: async (handler) => {
        deliver = handler;
        return unsubscribe;
      },
    };
    return { src, subscribed: () => deliver !== null, deliver: (a: string[]) => deliver?.(a), unsubscribe };
  }

  it("exchanges the links it was started with one after the other, the next on the page the first loaded", async () => {
    const { effects, log } = recorder();
    const pending: ((r: Response) => void)[] = [];
    effects.fetch = vi.fn(() => new Promise<Response>((resolve) => pending.push(resolve)));
    const start = ["pylo://auth/callback?code=a", "pylo://auth/callback?code=b"];
    const handled = new Set<string>();
    const first = startDeepLinks(source(start).src, effects, handled);
    await vi.waitFor(() => expect(pending).toHaveLength(1));
    // The second exchange waits for the first.
    await settle();
    expect(effects.fetch).toHaveBeenCalledTimes(1);
    pending[0](Response.json({ token: "ta" }));
    await vi.waitFor(() => expect(log).toEqual(["token ta", "signed in", "load /"]));
    // The page that is leaving starts no second exchange, whose answer the unload would lose.
    await settle();
    expect(effects.fetch).toHaveBeenCalledTimes(1);
    first();

    const second = startDeepLinks(source(start).src, effects, handled);
    await vi.waitFor(() => expect(pending).toHaveLength(2));
    pending[1](Response.json({ token: "tb" }));
    await vi.waitFor(() => expect(log).toEqual(["token ta", "signed in", "load /", "token tb", "signed in", "load /"]));
    second();
  });

  it("acts on a start link once per window, not again on the page it loaded", async () => {
    const handled = new Set<string>();
    const { effects, log } = recorder([
      { status: 200, body: { token: "t" } },
      { status: 400, body: {} },
    ]);
    const start = ["pylo://auth/callback?code=once&next=%2Fheute", "pylo://listen"];
    for (let load = 0; load < 3; load++) {
      const { src, subscribed } = source(start);
      const stop = startDeepLinks(src, effects, handled);
      await vi.waitFor(() => expect(subscribed()).toBe(true));
      await settle();
      stop();
    }
    expect(log).toEqual(["token t", "signed in", "load /heute", "load /listen"]);
  });

  it("handles links that arrive later and unsubscribes on stop", async () => {
    const { effects, log } = recorder();
    const { src, subscribed, deliver, unsubscribe } = source([]);
    const stop = startDeepLinks(src, effects, new Set<string>());
    await vi.waitFor(() => expect(subscribed()).toBe(true));
    deliver(["pylo://heute", "pylo://listen"]);
    await vi.waitFor(() => expect(log).toEqual(["load /heute", "load /listen"]));
    stop();
    expect(unsubscribe).toHaveBeenCalledOnce();
  });

  it("does nothing once stopped before the facility answered", async () => {
    const { effects, log } = recorder();
    let answer: (a: string[]) => void = () => {};
    const { src } = source(new Promise<string[]>((resolve) => (answer = resolve)));
    const subscribe = vi.spyOn(src, "subscribe");
    startDeepLinks(src, effects, new Set<string>())();
    answer(["pylo://heute"]);
    await settle();
    expect(log).toEqual([]);
    expect(subscribe).not.toHaveBeenCalled();
  });

  it("warns and carries on without deep links when the facility is missing", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { effects } = recorder();
    const src: DeepLinkSource = {
      getCurrent: () => Promise.reject("Die Verbindung zur Desktop-App fehlt."),
      subscribe: vi.fn(),
    };
    startDeepLinks(src, effects, new Set<string>());
    await vi.waitFor(() =>
      expect(warn).toHaveBeenCalledWith("Deep-Link-Plugin nicht verfuegbar:", "Die Verbindung zur Desktop-App fehlt."),
    );
    expect(src.subscribe).not.toHaveBeenCalled();
    warn.mockRestore();
  });
});
