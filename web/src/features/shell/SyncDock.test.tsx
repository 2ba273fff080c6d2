import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SyncStatusRow } from "@pylo/contract";
import { withLocale } from "../../ui/testLocale";
import { SyncDock } from "./SyncDock";
import { SYNC_DOCK_DISMISSED_KEY } from "./syncStatus";

const api = vi.hoisted(() => ({ syncStatus: vi.fn<() => Promise<SyncStatusRow[]>>() }));
vi.mock("../../api", async () => {
  const { createTanstackQueryUtils } = await import("@orpc/tanstack-query");
  return { apiQueryUtils: createTanstackQueryUtils({ connections: { syncStatus: api.syncStatus } } as never) };
});

withLocale("de");

const ACCOUNT = "22222222-0000-4000-8000-000000000001";
const running: SyncStatusRow = {
  connectedAccountId: ACCOUNT,
  resource: "contacts",
  email: "a@b.example",
  processed: 1240,
  total: 1812,
};
const blocked: SyncStatusRow = {
  connectedAccountId: ACCOUNT,
  resource: "linkedin",
  processed: 312,
  blocked: { reason: "captcha" },
};

function setVisibility(state: "visible" | "hidden") {
  Object.defineProperty(document, "visibilityState", { value: state, configurable: true });
  document.dispatchEvent(new Event("visibilitychange"));
}

function renderDock() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <SyncDock />
    </QueryClientProvider>,
  );
}

// Answers arrive a few ticks after the timer that asked for them.
const flush = () => act(() => vi.advanceTimersByTimeAsync(10));
const wait = async (ms: number) => {
  await act(() => vi.advanceTimersByTimeAsync(ms));
  await flush();
};

beforeEach(() => {
  vi.useFakeTimers();
  api.syncStatus.mockReset();
  setVisibility("visible");
});
afterEach(() => {
  vi.useRealTimers();
  setVisibility("visible");
});

describe("SyncDock", () => {
  it("polls every 4 s while the page is visible, not while it is hidden", async () => {
    api.syncStatus.mockResolvedValue([running]);
    renderDock();
    await flush();
    expect(api.syncStatus).toHaveBeenCalledTimes(1);
    await wait(8_000);
    expect(api.syncStatus).toHaveBeenCalledTimes(3);

    setVisibility("hidden");
    await wait(20_000);
    expect(api.syncStatus).toHaveBeenCalledTimes(3);

    setVisibility("visible");
    await wait(4_000);
    expect(api.syncStatus.mock.calls.length).toBeGreaterThan(3);
  });

  it("shows a running sync with its ratio, and a stop when every row is blocked", async () => {
    api.syncStatus.mockResolvedValueOnce([running, blocked]).mockResolvedValue([blocked]);
    renderDock();
    await flush();
    expect(screen.getByRole("status").textContent).toContain("Synchronisiert im Hintergrund …");
    expect(screen.getByText("Kontakte · a@b.example")).toBeTruthy();
    expect(screen.getByText("1.240 von 1.812")).toBeTruthy();
    expect(screen.getByText("Captcha erforderlich · 312 verarbeitet")).toBeTruthy();
    await wait(4_000);
    expect(api.syncStatus).toHaveBeenCalledTimes(2);
    expect(screen.getByRole("status").textContent).toContain("Synchronisierung gestoppt");
  });

  it("keeps the last rows when a read fails, and shows nothing without rows", async () => {
    api.syncStatus.mockResolvedValueOnce([running]).mockRejectedValueOnce(new Error("offline")).mockResolvedValue([]);
    renderDock();
    await flush();
    await wait(4_000);
    expect(api.syncStatus).toHaveBeenCalledTimes(2);
    expect(screen.getByText("1.240 von 1.812")).toBeTruthy();
    await wait(4_000);
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("stays dismissed while only progress changes, and returns with a new blocked reason", async () => {
    api.syncStatus.mockResolvedValue([running]);
    const { unmount } = renderDock();
    await flush();
    fireEvent.click(screen.getByRole("button", { name: "Ausblenden" }));
    expect(screen.queryByRole("status")).toBeNull();
    expect(window.localStorage.getItem(SYNC_DOCK_DISMISSED_KEY)).toBe(`${ACCOUNT}:contacts:run`);

    api.syncStatus.mockResolvedValue([{ ...running, processed: 1500 }]);
    await wait(4_000);
    expect(screen.queryByRole("status")).toBeNull();
    unmount();

    // Also across page loads: a new mount reads the stored dismissal.
    renderDock();
    await flush();
    expect(screen.queryByRole("status")).toBeNull();
    api.syncStatus.mockResolvedValue([{ ...running, blocked: { reason: "disconnected" } }]);
    await wait(4_000);
    expect(screen.getByRole("status").textContent).toContain("Verbindung getrennt");
  });
});
