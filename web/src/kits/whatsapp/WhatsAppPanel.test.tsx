import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import {
  createMemoryHistory,
  createRootRoute,
  createRoute,
  createRouter,
  RouterProvider,
} from "@tanstack/react-router";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { WhatsAppConnection } from "@pylo/contract";
import { withLocale } from "../../ui/testLocale";
import type { AgentSocket } from "./AgentChannel";
import { qrImageDataUrl } from "./qrImage";
import { WhatsAppPanel } from "./WhatsAppPanel";

const fx = vi.hoisted(() => ({
  connectionStatus: vi.fn(),
  createLive: vi.fn(),
  disconnect: vi.fn(),
  bridge: {
    available: true,
    start: vi.fn(),
    stop: vi.fn(),
    clearSession: vi.fn(),
    isRunning: vi.fn(),
  },
  toasts: [] as [string, string][],
}));

vi.mock("../../api", async () => {
  const { createTanstackQueryUtils } = await import("@orpc/tanstack-query");
  const { errorText } = await import("../../api/errorText");
  const client = {
    whatsapp: { connectionStatus: fx.connectionStatus, createLive: fx.createLive, disconnect: fx.disconnect },
  };
  return { apiClient: client, apiQueryUtils: createTanstackQueryUtils(client as never), errorText };
});
vi.mock("../../platform", () => ({ API_BASE: "http://api.test", whatsappAgentBridge: fx.bridge }));
vi.mock("../feedback/confirm", () => ({ confirm: () => Promise.resolve(true) }));
vi.mock("../feedback/toast", () => {
  const toast = Object.assign((text: string) => fx.toasts.push(["plain", text]), {
    success: (text: string) => fx.toasts.push(["success", text]),
    error: (text: string) => fx.toasts.push(["error", text]),
  });
  return { toast };
});

withLocale("de");

const ID = "44444444-0000-4000-8000-000000000001";
const account = (changes: Partial<WhatsAppConnection> = {}): WhatsAppConnection => ({
  id: ID,
  status: "pending",
  externalAccountId: `live:${ID}`,
  settings: {},
  ...changes,
});

class FakeSocket implements AgentSocket {
  readyState = 0;
  sent: string[] = [];
  onmessage: ((event: MessageEvent) => void) | null = null;
  onclose: ((event: CloseEvent) => void) | null = null;
  send(data: string) {
    this.sent.push(data);
  }
  close() {
    this.readyState = 3;
  }
}

let sockets: FakeSocket[] = [];
const connectSocket = () => {
  const socket = new FakeSocket();
  sockets.push(socket);
  return socket;
};

function renderPanel() {
  const root = createRootRoute({ component: () => <WhatsAppPanel connectSocket={connectSocket} /> });
  const detail = createRoute({ getParentRoute: () => root, path: "/settings/konten/$connectionId" });
  const router = createRouter({
    routeTree: root.addChildren([detail]),
    history: createMemoryHistory({ initialEntries: ["/"] }),
  });
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <RouterProvider router={router as never} />
    </QueryClientProvider>,
  );
}

const settle = () => act(() => vi.advanceTimersByTimeAsync(10));
const elapse = async (ms: number) => {
  await act(() => vi.advanceTimersByTimeAsync(ms));
  await settle();
};

/** The agent accepts the panel's channel and sends frames. */
async function agentSays(...frames: object[]) {
  const socket = sockets.at(-1)!;
  socket.readyState = 1;
  await act(async () => {
    for (const frame of frames) socket.onmessage?.(new MessageEvent("message", { data: JSON.stringify(frame) }));
  });
  return socket;
}

// A busy button's name also carries its spinner's label.
const button = (name: string) => screen.getByRole("button", { name: new RegExp(`^${name}`) });

beforeEach(() => {
  vi.useFakeTimers();
  sockets = [];
  fx.toasts = [];
  for (const fn of [
    fx.connectionStatus,
    fx.createLive,
    fx.disconnect,
    ...Object.values(fx.bridge).filter((v) => typeof v === "function"),
  ]) {
    (fn as ReturnType<typeof vi.fn>).mockReset();
  }
  fx.bridge.available = true;
  fx.bridge.isRunning.mockResolvedValue(true);
  fx.bridge.stop.mockResolvedValue(null);
  fx.bridge.clearSession.mockResolvedValue(null);
});
afterEach(() => {
  vi.useRealTimers();
});

describe("WhatsAppPanel without the desktop program", () => {
  it("shows only the server's view and opens no channel", async () => {
    fx.bridge.available = false;
    fx.connectionStatus.mockResolvedValue([]);
    renderPanel();
    await settle();
    expect(screen.getByText("Native App nötig")).toBeTruthy();
    expect(screen.queryByRole("button")).toBeNull();
    await elapse(60_000);
    expect(sockets).toHaveLength(0);
    expect(fx.bridge.isRunning).not.toHaveBeenCalled();
  });

  it("tells on which computer the agent runs", async () => {
    fx.bridge.available = false;
    const seen = new Date(Date.now() - 5_000).toISOString();
    fx.connectionStatus.mockResolvedValue([
      account({
        status: "active",
        externalAccountId: "jid:4915112345678",
        settings: { deviceName: "Büro-Mac", lastSeenAt: seen },
      }),
    ]);
    renderPanel();
    await settle();
    expect(screen.getByText(/\+4915112345678 · Verbunden über die Mac-App auf Büro-Mac ·/)).toBeTruthy();
    expect(screen.getByText("aktiv")).toBeTruthy();
    expect(screen.queryByRole("button")).toBeNull();
  });
});

describe("WhatsAppPanel in the desktop program", () => {
  it("follows the pairing from the agent's frames and refetches the account once connected", async () => {
    fx.connectionStatus.mockResolvedValue([account()]);
    renderPanel();
    await settle();
    expect(sockets).toHaveLength(1);
    await agentSays({ type: "status", status: "qr" }, { type: "qr", qr: "2@pair+code" });
    const image = screen.getByAltText("WhatsApp QR") as HTMLImageElement;
    // Drawn here from the payload; the code never goes to an outside address.
    expect(image.getAttribute("src")).toBe(qrImageDataUrl("2@pair+code"));
    expect([image.width, image.height]).toEqual([220, 220]);
    expect(screen.getByText("Warte auf QR")).toBeTruthy();

    // The agent hands over a fresh code from time to time; the image follows it.
    await agentSays({ type: "qr", qr: "2@next+code" });
    expect(screen.getByAltText("WhatsApp QR").getAttribute("src")).toBe(qrImageDataUrl("2@next+code"));

    await agentSays({ type: "stats", queued: 2, flushed: 5, lastError: "x".repeat(300) });
    expect(screen.getByText(/qr · 5 übertragen · 2 wartend ·/)).toBeTruthy();
    expect(screen.getByText(`Letzter Fehler: ${"x".repeat(120)}`)).toBeTruthy();

    const calls = fx.connectionStatus.mock.calls.length;
    await agentSays({ type: "status", status: "connected" });
    await settle();
    expect(screen.queryByAltText("WhatsApp QR")).toBeNull();
    expect(fx.connectionStatus.mock.calls.length).toBe(calls + 1);
  });

  it("refreshes through the channel, stays busy until the agent answers, and refuses without an agent", async () => {
    fx.connectionStatus.mockResolvedValue([account({ status: "active" })]);
    renderPanel();
    await settle();
    await agentSays({ type: "status", status: "connected" });
    const socket = sockets[0]!;
    socket.readyState = 3;
    fireEvent.click(button("Jetzt aktualisieren"));
    expect(fx.toasts).toEqual([["error", "Kein laufender Agent — bitte die Desktop-App öffnen."]]);
    expect(socket.sent).toEqual([]);

    socket.readyState = 1;
    fireEvent.click(button("Jetzt aktualisieren"));
    expect(socket.sent).toEqual(['{"type":"refresh"}']);
    expect(button("Jetzt aktualisieren").getAttribute("aria-busy")).toBe("true");
    await agentSays({ type: "refreshed", reconnecting: true });
    expect(button("Jetzt aktualisieren").getAttribute("aria-busy")).toBeNull();
    expect(fx.toasts.at(-1)).toEqual(["success", "Verbindung wird neu aufgebaut …"]);

    // Without an answer the button frees itself after 10 s.
    fireEvent.click(button("Jetzt aktualisieren"));
    await elapse(9_000);
    expect(button("Jetzt aktualisieren").getAttribute("aria-busy")).toBe("true");
    await elapse(1_000);
    expect(button("Jetzt aktualisieren").getAttribute("aria-busy")).toBeNull();
  });

  it("notices an agent that is gone at the 30 s check and offers to reconnect", async () => {
    fx.connectionStatus.mockResolvedValue([account({ status: "active" })]);
    renderPanel();
    await settle();
    await agentSays({ type: "status", status: "connected" }, { type: "stats", queued: 0, flushed: 4 });
    expect(screen.getByText(/connected · 4 übertragen ·/)).toBeTruthy();
    fx.bridge.isRunning.mockResolvedValue(false);
    await elapse(29_000);
    expect(fx.bridge.isRunning).not.toHaveBeenCalled();
    await elapse(1_000);
    expect(fx.bridge.isRunning).toHaveBeenCalledTimes(1);
    expect(screen.getByText(/disconnected ·/).textContent).not.toContain("übertragen");
    expect(button("Erneut verbinden")).toBeTruthy();
    // The server still reports the account active, so the badge stays.
    expect(screen.getByText("aktiv")).toBeTruthy();
  });

  it("connects with the form's choice and shows the fixed text when the shell refuses to start", async () => {
    fx.connectionStatus.mockResolvedValue([]);
    fx.createLive.mockResolvedValue({ agentToken: "tok-1", connectedAccountId: ID });
    fx.bridge.start.mockRejectedValueOnce("Sync-Agent konnte nicht gestartet werden").mockResolvedValueOnce(null);
    renderPanel();
    await settle();
    fireEvent.click(screen.getByRole("checkbox"));
    fireEvent.click(button("WhatsApp verbinden"));
    await settle();
    expect(fx.createLive).toHaveBeenCalledWith({ onlyKnownContacts: true, storeMessageText: true });
    expect(fx.bridge.start).toHaveBeenCalledWith({
      apiUrl: "http://api.test",
      agentToken: "tok-1",
      connectedAccountId: ID,
    });
    expect(fx.toasts).toEqual([["error", "WhatsApp konnte nicht verbunden werden"]]);
    // The card says why, in the shell's words, until a start succeeds.
    expect(screen.getByRole("alert").textContent).toBe(
      "Der Sync-Agent konnte nicht starten: Sync-Agent konnte nicht gestartet werden",
    );

    fireEvent.click(button("WhatsApp verbinden"));
    await settle();
    expect(fx.toasts.at(-1)).toEqual(["success", "Agent gestartet — QR scannen"]);
    expect(screen.queryByRole("alert")).toBeNull();

    // An agent that ends at once (say, a broken installation) is reported at the next check.
    fx.bridge.isRunning.mockResolvedValue(false);
    await elapse(30_000);
    expect(screen.getByRole("alert").textContent).toBe("Der Sync-Agent hat sich nach dem Start wieder beendet.");
  });

  it("deletes: unlinks through the agent, cleans up locally even when that fails, then tells the server", async () => {
    fx.connectionStatus.mockResolvedValue([account({ status: "active" })]);
    fx.bridge.stop.mockRejectedValue("poisoned lock: another task failed inside");
    fx.disconnect.mockResolvedValue({});
    renderPanel();
    await settle();
    const socket = await agentSays({ type: "status", status: "connected" });
    fireEvent.click(button("Verbindung löschen"));
    await settle();
    expect(socket.sent).toEqual(['{"type":"logout"}']);
    expect(fx.bridge.stop).not.toHaveBeenCalled();
    await elapse(3_000);
    expect(fx.bridge.stop).toHaveBeenCalled();
    expect(fx.bridge.clearSession).toHaveBeenCalled();
    expect(fx.disconnect).toHaveBeenCalledWith({ id: ID, deleteInteractions: false });
    expect(fx.toasts.at(-1)).toEqual(["plain", "WhatsApp-Verbindung gelöscht."]);
  });
});
