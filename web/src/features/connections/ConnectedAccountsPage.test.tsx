import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import {
  createMemoryHistory,
  createRootRoute,
  createRoute,
  createRouter,
  RouterProvider,
} from "@tanstack/react-router";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { z } from "zod";
import type { ConnectedAccountEntry } from "@pylo/contract";
import { withLocale } from "../../ui/testLocale";
import { ConnectedAccountsPage } from "./ConnectedAccountsPage";

const fx = vi.hoisted(() => ({
  list: vi.fn(),
  myAccounts: vi.fn(),
  start: vi.fn(),
  setSharing: vi.fn(),
  sync: vi.fn(),
  refresh: vi.fn(),
  disconnect: vi.fn(),
  desktop: false,
  opened: [] as string[],
  toasts: [] as [string, string][],
  whatsappFails: false,
}));

vi.mock("../../api", async () => {
  const { createTanstackQueryUtils } = await import("@orpc/tanstack-query");
  const client = {
    connections: {
      list: fx.list,
      start: fx.start,
      setSharing: fx.setSharing,
      sync: fx.sync,
      refresh: fx.refresh,
      disconnect: fx.disconnect,
    },
    team: { myAccounts: fx.myAccounts },
  };
  return { apiClient: client, apiQueryUtils: createTanstackQueryUtils(client as never) };
});
vi.mock("../../kits/isDesktop", () => ({
  get isDesktop() {
    return fx.desktop;
  },
}));
vi.mock("../../platform", () => ({ openExternal: (url: string) => fx.opened.push(url) }));
vi.mock("../../kits/feedback/confirm", () => ({ confirm: () => Promise.resolve(true) }));
vi.mock("../../kits/feedback/toast", () => ({
  toast: Object.assign((text: string) => fx.toasts.push(["plain", text]), {
    success: (text: string) => fx.toasts.push(["success", text]),
    error: (text: string) => fx.toasts.push(["error", text]),
  }),
}));
vi.mock("../../kits/whatsapp/WhatsAppPanel", () => ({
  WhatsAppPanel: () => {
    if (fx.whatsappFails) throw new Error("Kaputte Antwort");
    return <p>WhatsApp-Karte</p>;
  },
}));
vi.mock("../../kits/linkedin/LinkedInPanel", () => ({ LinkedInPanel: () => <p>LinkedIn-Karte</p> }));

withLocale("de");

const TEAM = "55555555-0000-4000-8000-000000000001";
const account = (changes: Partial<ConnectedAccountEntry> = {}): ConnectedAccountEntry => ({
  id: "66666666-0000-4000-8000-000000000001",
  provider: "google",
  email: "mara@firma.example",
  purpose: "work",
  teamVisible: true,
  targetAccountId: null,
  targetAccountName: null,
  autoShareContacts: false,
  scopes: ["contacts"],
  status: "active",
  connectedAt: new Date("2025-01-01T10:00:00Z"),
  ...changes,
});

function renderPage(entry = "/settings/konten") {
  const root = createRootRoute();
  const page = createRoute({
    getParentRoute: () => root,
    path: "/settings/konten",
    validateSearch: z.object({ connect: z.string().optional() }),
    component: ConnectedAccountsPage,
  });
  const detail = createRoute({ getParentRoute: () => root, path: "/settings/konten/$connectionId" });
  const history = createMemoryHistory({ initialEntries: [entry] });
  const router = createRouter({ routeTree: root.addChildren([page, detail]), history });
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <RouterProvider router={router as never} />
    </QueryClientProvider>,
  );
  return { history };
}

let client: QueryClient;
// Settled once the page is shown and no request or change is under way (a fixed wait flakes on a busy machine).
const settle = () =>
  act(async () => {
    await vi.waitFor(() => {
      screen.getByRole("heading", { level: 1 });
      if (client.isFetching() + client.isMutating() > 0) throw new Error("still busy");
    });
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
const button = (name: string, root: HTMLElement = document.body) =>
  within(root).getByRole("button", { name: new RegExp(`^${name}`) });
const rowButtons = (row: HTMLElement) =>
  within(row)
    .queryAllByRole("button")
    .map((b) => b.textContent);

beforeEach(() => {
  for (const fn of [fx.list, fx.myAccounts, fx.start, fx.setSharing, fx.sync, fx.refresh, fx.disconnect])
    fn.mockReset();
  fx.list.mockResolvedValue([]);
  fx.myAccounts.mockResolvedValue([]);
  fx.desktop = false;
  fx.opened = [];
  fx.toasts = [];
  fx.whatsappFails = false;
});

describe("consent return", () => {
  it("shows the outcome once and takes it out of the address", async () => {
    const { history } = renderPage("/settings/konten?connect=denied");
    await settle();
    expect(fx.toasts).toEqual([["error", "Verbindung abgebrochen."]]);
    expect(history.location.search).toBe("");
    await settle();
    expect(fx.toasts).toHaveLength(1);
  });

  it("leaves an unknown outcome alone", async () => {
    const { history } = renderPage("/settings/konten?connect=toString");
    await settle();
    expect(fx.toasts).toEqual([]);
    expect(history.location.search).toBe("?connect=toString");
  });
});

describe("Google accounts", () => {
  it("shows per account what it may do", async () => {
    fx.list.mockResolvedValue([
      account({
        scopes: ["contacts", "calendar"],
        targetAccountId: TEAM,
        targetAccountName: "Lenz",
        autoShareContacts: true,
      }),
      account({
        id: "66666666-0000-4000-8000-000000000002",
        email: null,
        scopes: [],
        purpose: "private",
        teamVisible: false,
      }),
      account({ id: "66666666-0000-4000-8000-000000000003", email: "alt@firma.example", status: "revoked" }),
      account({ id: "66666666-0000-4000-8000-000000000004", provider: "linkedin", email: "li@firma.example" }),
    ]);
    renderPage();
    await settle();
    const [full, bare, revoked, ...rest] = screen.getAllByTestId("google-account");
    expect(rest).toEqual([]);
    expect(full!.textContent).toContain(
      "beruflich · Team sichtbar · teilt nach „Lenz“ · contacts, calendar · Details öffnen",
    );
    expect(rowButtons(full!)).toEqual([
      "Gmail freigeben",
      "Synchronisieren",
      "Teilen beenden",
      "Token prüfen",
      "Trennen",
    ]);
    expect(within(bare!).getByRole("link", { name: "google" })).toBeTruthy();
    expect(bare!.textContent).toContain("privat · nur ich · keine Scopes");
    expect(rowButtons(bare!)).toEqual(["Kalender freigeben", "Gmail freigeben", "Token prüfen", "Trennen"]);
    expect(within(revoked!).getByText("getrennt")).toBeTruthy();
    expect(rowButtons(revoked!)).toEqual([]);
  });

  it("says so when sharing changed nothing, and drops a disconnected account from the list", async () => {
    fx.list.mockResolvedValue([account({ targetAccountId: TEAM, targetAccountName: "Lenz" })]);
    fx.setSharing.mockResolvedValue({ shared: 0, revoked: 0 });
    fx.disconnect.mockResolvedValue({});
    renderPage();
    await settle();
    fireEvent.click(button("Teilen"));
    await settle();
    expect(fx.setSharing).toHaveBeenCalledWith({ id: account().id, autoShareContacts: true });
    expect(fx.toasts).toEqual([["plain", "Gespeichert."]]);

    fx.list.mockResolvedValue([account({ status: "revoked" })]);
    fireEvent.click(button("Trennen"));
    await settle();
    expect(fx.toasts.at(-1)).toEqual(["plain", "Konto getrennt. Beobachtungen bleiben erhalten."]);
    expect(screen.getByText("getrennt")).toBeTruthy();
  });

  it("asks for a further permission with the account's settings and opens it in the system browser", async () => {
    fx.desktop = true;
    fx.list.mockResolvedValue([account({ purpose: "private", teamVisible: false })]);
    fx.start.mockResolvedValue({ url: "https://accounts.example/consent?x=1" });
    renderPage();
    await settle();
    fireEvent.click(button("Kalender freigeben"));
    await settle();
    expect(fx.start).toHaveBeenCalledWith({
      purpose: "private",
      teamVisible: false,
      scopes: ["calendar"],
      clientKind: "desktop",
    });
    expect(fx.opened).toEqual(["https://accounts.example/consent?x=1"]);
    expect(fx.toasts).toEqual([["plain", "Browser geöffnet — nach dem Anmelden kehrst du hierher zurück."]]);
  });
});

describe("add form", () => {
  async function openForm() {
    renderPage();
    await settle();
    fireEvent.click(button("Konto verbinden"));
  }

  it("ties the team box to the purpose and sends no team when the user has none", async () => {
    fx.start.mockResolvedValue({ url: "javascript:alert(1)" });
    await openForm();
    const teamBox = screen.getByRole("checkbox", { name: /Für das Team sichtbar/ });
    expect(teamBox.getAttribute("aria-checked")).toBe("true");
    fireEvent.click(button("Privat"));
    expect(teamBox.getAttribute("aria-checked")).toBe("false");
    fireEvent.click(button("Beruflich"));
    expect(teamBox.getAttribute("aria-checked")).toBe("true");
    expect(screen.queryByRole("combobox")).toBeNull();

    fireEvent.click(button("Mit Google verbinden"));
    await settle();
    expect(fx.start).toHaveBeenCalledWith({
      purpose: "work",
      teamVisible: true,
      scopes: ["contacts"],
      autoShareContacts: false,
      clientKind: "web",
    });
    // An address that is no web page is not followed.
    expect(fx.toasts).toEqual([["error", "Verbindung konnte nicht gestartet werden."]]);
    expect(button("Mit Google verbinden")).toBeTruthy();
  });

  it("sends the chosen team with the share box as the user left it", async () => {
    fx.myAccounts.mockResolvedValue([
      { accountId: "77777777-0000-4000-8000-000000000001", name: "Privat", kind: "personal", active: false },
      { accountId: TEAM, name: "Lenz Ventures", kind: "team", active: true },
    ]);
    fx.start.mockRejectedValue(new Error("Du bist nicht Mitglied dieses Teams."));
    await openForm();
    fireEvent.change(screen.getByRole("combobox"), { target: { value: TEAM } });
    const share = screen.getByRole("checkbox", { name: /automatisch mit dem Team teilen/ });
    expect(share.getAttribute("aria-checked")).toBe("true");
    fireEvent.click(share);
    fireEvent.click(button("Mit Google verbinden"));
    await settle();
    expect(fx.start).toHaveBeenCalledWith({
      purpose: "work",
      teamVisible: true,
      scopes: ["contacts"],
      targetAccountId: TEAM,
      autoShareContacts: false,
      clientKind: "web",
    });
    // The fixed text, not the server's.
    expect(fx.toasts).toEqual([["error", "Verbindung konnte nicht gestartet werden."]]);
  });
});

describe("panels", () => {
  it("replaces a failing panel with its box and keeps the rest of the page working", async () => {
    fx.whatsappFails = true;
    const quiet = vi.spyOn(console, "error").mockImplementation(() => {});
    renderPage();
    await settle();
    const box = screen.getByRole("alert");
    expect(within(box).getByRole("heading", { name: "WhatsApp" })).toBeTruthy();
    expect(within(box).getByText("Kaputte Antwort")).toBeTruthy();
    expect(quiet.mock.calls.some((args) => args[0] === "Settings panel error:")).toBe(true);
    expect(screen.getByText("LinkedIn-Karte")).toBeTruthy();
    fireEvent.click(button("Konto verbinden"));
    expect(button("Mit Google verbinden")).toBeTruthy();
    quiet.mockRestore();
  });
});
