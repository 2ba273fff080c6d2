import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { LinkedInConnection } from "@pylo/contract";
import { withLocale } from "../../ui/testLocale";
import { LinkedInPanel } from "./LinkedInPanel";
import { AGENT_TOKEN_KEY } from "./linkedinSession";

const fakes = vi.hoisted(() => {
  const fn = () => vi.fn<(...args: any[]) => Promise<any>>();
  const bridge = {
    available: true,
    openLogin: fn(),
    hide: fn(),
    clearSession: fn(),
    isOpen: fn(),
    sessionStatus: fn(),
    voyagerCall: fn(),
    voyagerFetch: fn(),
    voyagerDownload: fn(),
  };
  const api = {
    linkedin: {
      connectionStatus: fn(),
      progress: fn(),
      createLive: fn(),
      updateSettings: fn(),
      resync: fn(),
      disconnect: fn(),
    },
    connections: { syncStatus: fn() },
    sync: { lease: fn(), complete: fn(), pause: fn() },
  };
  const toast = Object.assign(vi.fn(), { success: vi.fn(), error: vi.fn() });
  return { bridge, api, toast, confirm: vi.fn(async () => true) };
});

vi.mock("../../platform", async (importOriginal) => ({
  ...(await importOriginal<object>()),
  API_BASE: "http://api.test",
  linkedinBridge: fakes.bridge,
}));
vi.mock("../../api", async () => {
  const { createTanstackQueryUtils } = await import("@orpc/tanstack-query");
  const { linkedInAgentEndpoints } = await import("../../api/agentEndpoints");
  return { apiClient: fakes.api, apiQueryUtils: createTanstackQueryUtils(fakes.api as never), linkedInAgentEndpoints };
});
vi.mock("../feedback/toast", () => ({ toast: fakes.toast }));
vi.mock("../feedback/confirm", () => ({ confirm: fakes.confirm }));

withLocale("de");

const ID = "66666666-0000-4000-8000-000000000001";
const NOW = Date.parse("2026-03-01T12:00:00Z");

const record = (
  status: LinkedInConnection["status"],
  settings: LinkedInConnection["settings"] = {},
  id = ID,
): LinkedInConnection => ({
  id,
  status,
  externalAccountId: null,
  settings,
});

const statusPosts = () =>
  (vi.mocked(window.fetch).mock.calls as [string, RequestInit][])
    .filter(([url]) => String(url).includes("/api/v1/linkedin/status/"))
    .map(([, init]) => JSON.parse(String(init.body)) as Record<string, unknown>);

const flush = () => act(() => vi.advanceTimersByTimeAsync(10));
const wait = async (ms: number) => {
  await act(() => vi.advanceTimersByTimeAsync(ms));
  await flush();
};

function renderPanel() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <LinkedInPanel />
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
  vi.stubGlobal(
    "fetch",
    vi.fn(async () => new Response("{}")),
  );
  for (const group of [fakes.bridge, ...Object.values(fakes.api)]) {
    for (const member of Object.values(group)) if (typeof member === "function") member.mockReset();
  }
  fakes.toast.mockReset();
  fakes.toast.success.mockReset();
  fakes.toast.error.mockReset();
  fakes.bridge.openLogin.mockResolvedValue(null);
  fakes.bridge.hide.mockResolvedValue(null);
  fakes.bridge.clearSession.mockResolvedValue(null);
  fakes.bridge.sessionStatus.mockResolvedValue({ windowOpen: false, href: null, urlLooksLoggedIn: false });
  fakes.bridge.voyagerCall.mockResolvedValue({ ok: true, paths: [] });
  fakes.api.linkedin.progress.mockResolvedValue({});
  fakes.api.sync.lease.mockResolvedValue({ needsRelogin: false, needsCaptcha: false, pausedUntil: null, tasks: [] });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("LinkedInPanel", () => {
  it.each<[string, LinkedInConnection[] | null, string | null]>([
    ["before the status has answered", null, null],
    ["with only revoked records", [record("revoked")], null],
    [
      "with a revoked and a pending record",
      [record("revoked", {}, "66666666-0000-4000-8000-000000000002"), record("pending")],
      "Anmeldung ausstehend",
    ],
    ["active, seen 89 s ago", [record("active", { lastSeenAt: new Date(NOW - 89_000).toISOString() })], "Online"],
    ["active, seen 91 s ago", [record("active", { lastSeenAt: new Date(NOW - 91_000).toISOString() })], "Offline"],
  ])("%s", async (_name, records, badge) => {
    if (records) fakes.api.linkedin.connectionStatus.mockResolvedValue(records);
    else fakes.api.linkedin.connectionStatus.mockReturnValue(new Promise(() => undefined));
    renderPanel();
    await flush();
    if (badge === null) {
      expect(screen.getByRole("button", { name: "LinkedIn verbinden" })).toBeTruthy();
      expect(screen.queryByText("Trennen")).toBeNull();
    } else {
      expect(screen.getByText(badge)).toBeTruthy();
      expect(screen.queryByRole("button", { name: "LinkedIn verbinden" })).toBeNull();
    }
  });

  it("shows only the relogin pause line when both flags are set, but both ways out", async () => {
    fakes.api.linkedin.connectionStatus.mockResolvedValue([
      record("active", { needsRelogin: true, needsCaptcha: true }),
    ]);
    renderPanel();
    await flush();
    expect(screen.getByText("Pausiert: bitte erneut bei LinkedIn anmelden (gleiche Session).")).toBeTruthy();
    expect(screen.queryByText("Pausiert: Captcha/Checkpoint im LinkedIn-Fenster lösen.")).toBeNull();
    expect(screen.getByRole("button", { name: "Erneut anmelden" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Captcha lösen" })).toBeTruthy();
  });

  it("connects, waits for the sign-in and marks the connection active with the member URN", async () => {
    fakes.api.linkedin.connectionStatus.mockResolvedValue([]);
    fakes.api.linkedin.createLive.mockImplementation(async () => {
      fakes.api.linkedin.connectionStatus.mockResolvedValue([record("pending")]);
      return { agentToken: "li_new", connectedAccountId: ID };
    });
    renderPanel();
    await flush();
    fireEvent.click(screen.getByRole("button", { name: "LinkedIn verbinden" }));
    await flush();
    expect(fakes.api.linkedin.createLive).toHaveBeenCalledWith({ contactInfoOptIn: false });
    expect(window.localStorage.getItem(AGENT_TOKEN_KEY)).toBe("li_new");
    expect(fakes.bridge.openLogin).toHaveBeenCalledWith({ mode: "login" });
    expect(fakes.toast.success).toHaveBeenCalledWith("LinkedIn-Fenster geöffnet — bitte anmelden");
    expect(screen.getByText("Warte auf LinkedIn-Anmeldung im Fenster…")).toBeTruthy();
    // The token never reaches the screen.
    expect(document.body.textContent).not.toContain("li_new");

    fakes.bridge.sessionStatus.mockResolvedValue({
      windowOpen: true,
      href: "https://li/feed/",
      urlLooksLoggedIn: true,
    });
    fakes.bridge.voyagerCall.mockImplementation(async (op: string) =>
      op === "ping"
        ? {
            ok: true,
            loggedIn: true,
            href: "https://li/feed/",
            identity: { miniProfile: { entityUrn: "urn:li:fs_miniProfile:ME" } },
          }
        : { ok: true, paths: [] },
    );
    await wait(1_500);
    const active = statusPosts().find((p) => p.status === "active");
    expect(active).toEqual({
      connectedAccountId: ID,
      status: "active",
      deviceName: "Desktop",
      needsRelogin: false,
      needsCaptcha: false,
      externalAccountId: "urn:li:fs_miniProfile:ME",
    });
    const [, init] = (vi.mocked(window.fetch).mock.calls as [string, RequestInit][]).find(([url]) =>
      String(url).endsWith(`/api/v1/linkedin/status/${ID}`),
    )!;
    expect(init.headers).toEqual({ Authorization: "Bearer li_new", "Content-Type": "application/json" });
    expect(fakes.bridge.hide).toHaveBeenCalled();
    expect(fakes.toast.success).toHaveBeenCalledWith("LinkedIn-Session aktiv — Sync startet");
    expect(screen.queryByText("Warte auf LinkedIn-Anmeldung im Fenster…")).toBeNull();
  });

  it("says so when the window is closed before signing in", async () => {
    window.localStorage.setItem(AGENT_TOKEN_KEY, "li_tok");
    fakes.api.linkedin.connectionStatus.mockResolvedValue([record("pending")]);
    fakes.bridge.voyagerCall.mockImplementation(async (op: string) =>
      op === "ping" ? { ok: true, loggedIn: false } : { ok: true, paths: [] },
    );
    renderPanel();
    await flush();
    // The first check finds no session: the window opens for the login and the wait starts.
    fireEvent.click(screen.getByRole("button", { name: "Ich habe mich angemeldet — weiter" }));
    await flush();
    expect(fakes.bridge.openLogin.mock.calls.map(([o]) => o)).toEqual([{ mode: "sync" }, { mode: "login" }]);
    fakes.bridge.sessionStatus.mockResolvedValue({ windowOpen: true, href: null, urlLooksLoggedIn: false });
    await wait(1_500);
    fakes.bridge.sessionStatus.mockResolvedValue({ windowOpen: false, href: null, urlLooksLoggedIn: false });
    await wait(1_500);
    expect(
      screen.getByText("Anmeldung nicht abgeschlossen. LinkedIn öffnen und fertig anmelden, bevor der Sync startet."),
    ).toBeTruthy();
    expect(statusPosts().some((p) => p.status === "active")).toBe(false);
  });

  it("runs the sync loop only with a stored token, and pauses leasing while a cooldown is in force", async () => {
    fakes.api.linkedin.connectionStatus.mockResolvedValue([record("active")]);
    const first = renderPanel();
    await wait(100_000);
    expect(fakes.api.sync.lease).not.toHaveBeenCalled();
    expect(statusPosts()).toEqual([]);
    first.unmount();

    window.localStorage.setItem(AGENT_TOKEN_KEY, "li_tok");
    const until = new Date(NOW + 3_600_000).toISOString();
    fakes.api.linkedin.connectionStatus.mockResolvedValue([record("active", { cooldownUntil: until })]);
    renderPanel();
    await wait(50_000);
    expect(fakes.api.sync.lease).not.toHaveBeenCalled();
    expect(statusPosts().length).toBeGreaterThan(0);
    expect(screen.getByText(/^Pausiert wegen Block\/Limit — weiter ab /)).toBeTruthy();

    // The cooldown is lifted at the server: the loop restarts and leases at once.
    fakes.api.linkedin.connectionStatus.mockResolvedValue([record("active", { cooldownUntil: null })]);
    await wait(30_000);
    expect(fakes.api.sync.lease).toHaveBeenCalledTimes(1);
  });

  it("clears only the relogin flag and watches the new sign-in", async () => {
    fakes.api.linkedin.connectionStatus.mockResolvedValue([
      record("active", { needsRelogin: true, needsCaptcha: true }),
    ]);
    fakes.api.linkedin.updateSettings.mockResolvedValue({ ok: true });
    renderPanel();
    await flush();
    fireEvent.click(screen.getByRole("button", { name: "Erneut anmelden" }));
    await flush();
    expect(fakes.bridge.openLogin).toHaveBeenCalledWith({ mode: "relogin" });
    expect(fakes.api.linkedin.updateSettings).toHaveBeenCalledWith({
      id: ID,
      settings: { needsRelogin: false, pauseReason: null, cooldownUntil: null },
    });
    expect(fakes.toast).toHaveBeenCalledWith("LinkedIn-Fenster für Relogin geöffnet");
    expect(screen.getByText("Warte auf LinkedIn-Anmeldung im Fenster…")).toBeTruthy();
  });

  it("disconnects after asking, even when the local session cannot be cleared, and forgets the token", async () => {
    window.localStorage.setItem(AGENT_TOKEN_KEY, "li_tok");
    fakes.api.linkedin.connectionStatus.mockResolvedValue([record("active")]);
    fakes.api.linkedin.disconnect.mockResolvedValue({ ok: true });
    fakes.bridge.clearSession.mockRejectedValue("window busy");
    renderPanel();
    await flush();
    fireEvent.click(screen.getByRole("button", { name: "Trennen" }));
    await flush();
    expect(fakes.confirm).toHaveBeenCalledWith(
      expect.objectContaining({ title: "LinkedIn trennen?", confirmLabel: "Trennen" }),
    );
    expect(fakes.api.linkedin.disconnect).toHaveBeenCalledWith({ id: ID, deleteStaging: true });
    expect(window.localStorage.getItem(AGENT_TOKEN_KEY)).toBeNull();
    expect(fakes.toast).toHaveBeenCalledWith("LinkedIn getrennt");
  });
});
