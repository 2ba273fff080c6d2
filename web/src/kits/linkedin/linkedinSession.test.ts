import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { LinkedInConnection } from "@pylo/contract";
import { linkedInAgentEndpoints } from "../../api";
import type { LinkedinBridge } from "../../platform";
import {
  identityUrnOf,
  isOnline,
  panelConnection,
  sendLinkedInHeartbeat,
  waitForLinkedInLogin,
} from "./linkedinSession";

const ID = "55555555-0000-4000-8000-000000000001";

function bridge(overrides: Partial<LinkedinBridge> = {}): LinkedinBridge {
  return {
    available: true,
    openLogin: vi.fn(async () => null),
    hide: vi.fn(async () => null),
    clearSession: vi.fn(async () => null),
    isOpen: vi.fn(async () => false),
    sessionStatus: vi.fn(async () => ({ windowOpen: false, href: null, urlLooksLoggedIn: false })),
    voyagerCall: vi.fn(async () => ({ ok: true, paths: [] })),
    voyagerFetch: vi.fn(async () => null),
    voyagerDownload: vi.fn(async () => null),
    ...overrides,
  };
}

const connection = (
  fields: Partial<LinkedInConnection> = {},
  settings: LinkedInConnection["settings"] = {},
): LinkedInConnection => ({
  id: ID,
  status: "active",
  externalAccountId: null,
  ...fields,
  settings,
});

describe("identityUrnOf", () => {
  it.each<[unknown, string | null]>([
    [{ miniProfile: { entityUrn: "urn:li:fs_miniProfile:M" }, entityUrn: "urn:li:fs_me:X" }, "urn:li:fs_miniProfile:M"],
    [{ miniProfile: { entityUrn: null }, entityUrn: "urn:li:fs_me:X" }, "urn:li:fs_me:X"],
    [{ entityUrn: "" }, null],
    [{ entityUrn: 7 }, null],
    ["urn:li:fs_me:X", null],
    [null, null],
  ])("%j gives %s", (identity, expected) => {
    expect(identityUrnOf(identity)).toBe(expected);
  });
});

describe("panelConnection and isOnline", () => {
  const now = Date.parse("2026-03-01T12:00:00Z");
  it("takes the first record that is not revoked", () => {
    const pending = connection({ status: "pending" });
    expect(panelConnection([connection({ status: "revoked" }), pending])).toBe(pending);
    expect(panelConnection([connection({ status: "revoked" })])).toBeNull();
    expect(panelConnection(undefined)).toBeNull();
  });

  it.each<[string, LinkedInConnection, boolean]>([
    ["active, seen 89 s ago", connection({}, { lastSeenAt: new Date(now - 89_000).toISOString() }), true],
    ["active, seen 91 s ago", connection({}, { lastSeenAt: new Date(now - 91_000).toISOString() }), false],
    ["pending, seen just now", connection({ status: "pending" }, { lastSeenAt: new Date(now).toISOString() }), false],
    ["active, never seen", connection(), false],
  ])("%s: online %s", (_name, c, expected) => {
    expect(isOnline(c, now)).toBe(expected);
  });
});

describe("sendLinkedInHeartbeat", () => {
  async function beat(c: LinkedInConnection, observed: unknown) {
    const fetchFn = vi.fn(async (_url: string | URL | Request, _init?: RequestInit) => new Response("{}"));
    const b = bridge({
      voyagerCall: vi.fn(async () => (observed instanceof Error ? Promise.reject(observed) : observed)),
    });
    const reports = linkedInAgentEndpoints({
      apiBase: "http://api.test",
      fetch: fetchFn,
      connectedAccountId: c.id,
      agentToken: "li_token",
    });
    await sendLinkedInHeartbeat(c, reports, b);
    const [url, init] = fetchFn.mock.calls[0]!;
    return { url, init, body: JSON.parse(String(init?.body)) as Record<string, unknown> };
  }

  it("reports to the status endpoint with the agent token, the first 40 recorded paths and the server's flags", async () => {
    const paths = Array.from({ length: 50 }, (_, i) => `/voyager/api/p${i}`);
    const { url, init, body } = await beat(
      connection({ status: "error" }, { deviceName: "MacBook", needsCaptcha: true }),
      { ok: true, paths: [...paths, 3] },
    );
    expect(url).toBe(`http://api.test/api/v1/linkedin/status/${ID}`);
    expect(init?.headers).toEqual({ Authorization: "Bearer li_token", "Content-Type": "application/json" });
    expect(body).toEqual({
      connectedAccountId: ID,
      status: "active",
      deviceName: "MacBook",
      needsRelogin: false,
      needsCaptcha: true,
      observedPaths: paths.slice(0, 40),
    });
  });

  it.each([
    ["no recorded paths", { ok: true, paths: [] }],
    ["a failed bridge call", new Error("timeout")],
  ])("sends no observedPaths field with %s", async (_name, observed) => {
    const { body } = await beat(connection({ status: "pending" }), observed);
    expect(body).toEqual({
      connectedAccountId: ID,
      status: "pending",
      deviceName: "Desktop",
      needsRelogin: false,
      needsCaptcha: false,
    });
  });
});

describe("waitForLinkedInLogin", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const windowStates = (...open: boolean[]) => {
    let i = 0;
    return vi.fn(async () => ({
      windowOpen: open[Math.min(i++, open.length - 1)]!,
      href: null,
      urlLooksLoggedIn: false,
    }));
  };

  it("ends signed in once the ping says so, with the identity", async () => {
    const voyagerCall = vi
      .fn()
      .mockResolvedValueOnce({ ok: true, loggedIn: false })
      .mockResolvedValue({ ok: true, loggedIn: true, href: "https://li/feed/", identity: { entityUrn: "u" } });
    const outcome = waitForLinkedInLogin(bridge({ sessionStatus: windowStates(true), voyagerCall }), {
      cancelled: false,
    });
    await vi.advanceTimersByTimeAsync(1_500);
    await expect(outcome).resolves.toEqual({
      kind: "logged_in",
      href: "https://li/feed/",
      identity: { entityUrn: "u" },
    });
  });

  it("ends when the window closes after it was open; failed calls count as not signed in", async () => {
    const voyagerCall = vi.fn(async () => Promise.reject("Timeout"));
    const sessionStatus = vi
      .fn()
      .mockRejectedValueOnce("gone")
      .mockResolvedValueOnce({ windowOpen: true })
      .mockResolvedValue({ windowOpen: false });
    const outcome = waitForLinkedInLogin(bridge({ sessionStatus, voyagerCall }), { cancelled: false });
    await vi.advanceTimersByTimeAsync(3_000);
    await expect(outcome).resolves.toEqual({ kind: "closed" });
  });

  it("runs 15 minutes when the window never shows, then gives up", async () => {
    const sessionStatus = windowStates(false);
    let settled = false;
    const outcome = waitForLinkedInLogin(bridge({ sessionStatus }), { cancelled: false }).finally(
      () => (settled = true),
    );
    await vi.advanceTimersByTimeAsync(899_000);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(3_000);
    await expect(outcome).resolves.toEqual({ kind: "cancelled" });
    expect(sessionStatus.mock.calls.length).toBeGreaterThan(590);
  });

  it("stops asking once cancelled", async () => {
    const sessionStatus = windowStates(false);
    const handle = { cancelled: false };
    const outcome = waitForLinkedInLogin(bridge({ sessionStatus }), handle);
    await vi.advanceTimersByTimeAsync(3_000);
    handle.cancelled = true;
    await vi.advanceTimersByTimeAsync(3_000);
    await expect(outcome).resolves.toEqual({ kind: "cancelled" });
    const calls = sessionStatus.mock.calls.length;
    await vi.advanceTimersByTimeAsync(10_000);
    expect(sessionStatus.mock.calls.length).toBe(calls);
  });
});
