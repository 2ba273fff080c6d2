import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import {
  createMemoryHistory,
  createRootRoute,
  createRoute,
  createRouter,
  RouterProvider,
} from "@tanstack/react-router";
import { render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { HeuteOverview } from "@pylo/contract";
import { setLocaleForTest, withLocale } from "../../ui/testLocale";
import { TodayPage } from "./TodayPage";

const api = vi.hoisted(() => ({ overview: vi.fn(), locale: "de" as "de" | "en" }));
vi.mock("../../messages", async (original) => ({
  ...(await original<typeof import("../../messages")>()),
  currentLocale: () => api.locale,
}));
vi.mock("../../api", async () => {
  const { createTanstackQueryUtils } = await import("@orpc/tanstack-query");
  return { apiQueryUtils: createTanstackQueryUtils({ heute: { overview: api.overview } } as never) };
});
// The chart draws through the chart library, which needs a laid-out page; the browser tests cover it.
vi.mock("./InteractionsChart", () => ({ InteractionsChart: () => <div data-testid="chart" /> }));

withLocale("de");

function inLanguage(locale: "de" | "en") {
  api.locale = locale;
  setLocaleForTest(locale);
}

const P1 = "33333333-0000-4000-8000-000000000001";
const P2 = "33333333-0000-4000-8000-000000000002";

const overview = (changes: Partial<HeuteOverview> = {}): HeuteOverview => ({
  generatedAt: new Date("2020-12-13T23:30:00Z"),
  stats: { contactsThisWeek: 1234, coolingCount: 2, upcomingBirthdayCount: 1 },
  dailyOverview: { text: "Melde dich bei <b>Wilma</b>." },
  contactsByDay: [{ day: "2020-12-14", count: 3 }],
  coolingAfterDays: 30,
  cooling: [
    {
      id: P1,
      displayName: "Wilma Warm",
      imageUrl: null,
      lastInteractionAt: new Date(),
      daysSinceContact: 45,
      score: 90,
    },
    { id: P2, displayName: "Nina Nie", imageUrl: null, lastInteractionAt: null, daysSinceContact: null, score: null },
  ],
  birthdayWindowDays: 14,
  upcomingBirthdays: [{ id: P2, displayName: "Nina Nie", imageUrl: null, nextBirthday: "2020-12-15", inDays: 1 }],
  ...changes,
});

function renderPage() {
  const root = createRootRoute({ component: TodayPage });
  const person = createRoute({ getParentRoute: () => root, path: "/personen/$personId" });
  const router = createRouter({
    routeTree: root.addChildren([person]),
    history: createMemoryHistory({ initialEntries: ["/"] }),
  });
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <RouterProvider router={router as never} />
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  api.overview.mockReset();
  inLanguage("de");
});

describe("TodayPage", () => {
  it("shows the day's counters, overview, cooling relationships and birthdays", async () => {
    api.overview.mockResolvedValue(overview());
    renderPage();
    expect(await screen.findByText(/kompakt für heute\. · Montag, 14\. Dezember/)).toBeTruthy();
    expect(api.overview).toHaveBeenCalledWith({ locale: "de" }, expect.anything());

    const stats = screen.getByRole("region", { name: "Kennzahlen" });
    expect(within(stats).getByText("1234")).toBeTruthy();
    // The bracket never breaks across lines in a narrow counter.
    expect(within(stats).getByText("Geburtstage (30\u00a0Tage)", { normalizer: (t) => t })).toBeTruthy();

    // Markup in the overview text stays text.
    const text = screen.getByText("Melde dich bei <b>Wilma</b>.");
    expect(text.querySelector("b")).toBeNull();
    expect(text.closest("[data-locale]")?.getAttribute("data-locale")).toBe("de");

    expect(screen.getByText("Kein Kontakt seit über 30 Tagen")).toBeTruthy();
    const wilma = screen.getByRole("link", { name: /Wilma Warm/ });
    expect(wilma.getAttribute("href")).toBe(`/personen/${P1}`);
    expect(within(wilma).getByText("Vor 45 Tagen")).toBeTruthy();
    expect(within(wilma).getByRole("img", { name: "Score 90 von 100" })).toBeTruthy();
    const links = screen.getAllByRole("link", { name: /Nina Nie/ });
    expect(within(links[0]!).getByText("Nie kontaktiert")).toBeTruthy();
    expect(within(links[0]!).getByRole("img", { name: "Noch keine Interaktionen" })).toBeTruthy();

    // The card names the server's window; the counter keeps its fixed label.
    expect(screen.getByText("Nächste 14 Tage")).toBeTruthy();
    expect(within(links[1]!).getByText("15. Dezember")).toBeTruthy();
    expect(within(links[1]!).getByText("Morgen")).toBeTruthy();
    expect(screen.getByTestId("chart")).toBeTruthy();
  });

  it("shows the empty texts when nothing cools down and no birthday is near", async () => {
    api.overview.mockResolvedValue(overview({ cooling: [], upcomingBirthdays: [] }));
    renderPage();
    expect(await screen.findByText("Alles warm — keine abkühlenden Beziehungen.")).toBeTruthy();
    expect(screen.getByText("Keine hinterlegten Geburtstage in diesem Zeitraum.")).toBeTruthy();
  });

  it("asks in English and writes the dates the US way when English is chosen", async () => {
    inLanguage("en");
    api.overview.mockResolvedValue(overview());
    renderPage();
    expect(await screen.findByText(/compact for today\. · Monday, December 14/)).toBeTruthy();
    expect(api.overview).toHaveBeenCalledWith({ locale: "en" }, expect.anything());
    expect(screen.getByText("December 15")).toBeTruthy();
    expect(screen.getByText("Melde dich bei <b>Wilma</b>.").closest("[data-locale]")?.getAttribute("data-locale")).toBe(
      "en",
    );
  });

  it("says it is loading, and offers only the error card when the read fails", async () => {
    let fail: (error: Error) => void = () => {};
    api.overview.mockReturnValue(new Promise((_, reject) => (fail = reject)));
    renderPage();
    expect(await screen.findByText("Lädt …")).toBeTruthy();
    expect(screen.getByText(/kompakt für heute\.$/)).toBeTruthy();
    fail(new Error("offline"));
    expect(
      await screen.findByText("Die Heute-Übersicht konnte nicht geladen werden. Bist du angemeldet?"),
    ).toBeTruthy();
    expect(screen.queryByText(/kompakt für heute/)).toBeNull();
    expect(screen.getByRole("heading", { name: "Heute" })).toBeTruthy();
  });
});
