import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import {
  createMemoryHistory,
  createRootRoute,
  createRoute,
  createRouter,
  Outlet,
  RouterProvider,
} from "@tanstack/react-router";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { z } from "zod";
import type { MapMarker, MapMarkers } from "@pylo/contract";
import { withLocale } from "../../ui/testLocale";
import { MapPage } from "./MapPage";

// The map library needs a laid-out page; here a recording stand-in takes its place and the
// browser tests draw the real one.
const fake = vi.hoisted(() => ({
  created: 0,
  destroyed: 0,
  shown: [] as MapMarker[][],
  open: (_href: string) => {},
}));
vi.mock("./markerMap", () => ({
  createMarkerMap: (_element: HTMLElement, options: { onOpen(href: string): void }) => {
    fake.created += 1;
    fake.open = options.onOpen;
    return {
      show: (markers: MapMarker[]) => fake.shown.push([...markers]),
      resize: () => {},
      destroy: () => (fake.destroyed += 1),
    };
  },
}));
const api = vi.hoisted(() => ({ mapMarkers: vi.fn() }));
vi.mock("../../api", async () => {
  const { createTanstackQueryUtils } = await import("@orpc/tanstack-query");
  return { apiQueryUtils: createTanstackQueryUtils({ places: { mapMarkers: api.mapMarkers } } as never) };
});

withLocale("de");

globalThis.ResizeObserver ??= class {
  observe() {}
  disconnect() {}
  unobserve() {}
} as unknown as typeof ResizeObserver;

const PERSON = "0b6f8c1e-3f0a-4c56-9a43-5d2e7f1a9b10";
const marker = (kind: MapMarker["kind"], label: string, href: string): MapMarker => ({
  kind,
  lat: 52.5,
  lng: 13.4,
  label,
  placeLabel: "Berlin, Deutschland",
  href,
});
const answer: MapMarkers = {
  people: [marker("person", "Greta", `/personen/${PERSON}`), marker("person", "Böse", "https://example.test/")],
  companies: [marker("company", "Kranich GmbH", `/companies/${PERSON}`)],
};

function renderMap(path = "/map") {
  const root = createRootRoute({ component: Outlet });
  const app = createRoute({ getParentRoute: () => root, id: "_app", component: Outlet });
  const map = createRoute({
    getParentRoute: () => app,
    path: "/map",
    component: MapPage,
    validateSearch: z.object({ scope: z.enum(["mein", "team"]).optional(), teamAccountId: z.uuid().optional() }),
  });
  const person = createRoute({ getParentRoute: () => app, path: "/personen/$personId", component: () => "Person" });
  const router = createRouter({
    routeTree: root.addChildren([app.addChildren([map, person])]),
    history: createMemoryHistory({ initialEntries: [path] }),
  });
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <RouterProvider router={router as never} />
    </QueryClientProvider>,
  );
  return router;
}

const toggle = (name: RegExp) => screen.getByRole("button", { name });
const EMPTY = /^Noch keine Orte auf der Karte/;

beforeEach(() => {
  api.mapMarkers.mockReset();
  Object.assign(fake, { created: 0, destroyed: 0, shown: [] });
});

describe("MapPage", () => {
  it("draws people then companies, and the toggles hide a kind while keeping the counts", async () => {
    let arrive = (_answer: MapMarkers) => {};
    api.mapMarkers.mockReturnValue(new Promise((resolve) => (arrive = resolve)));
    renderMap();
    await screen.findByRole("button", { name: "Personen (0)" });
    // No note while the answer is on its way.
    expect(screen.queryByText(EMPTY)).toBeNull();
    arrive(answer);
    await screen.findByRole("button", { name: "Personen (2)" });
    expect(fake.shown.at(-1)!.map((m) => m.label)).toEqual(["Greta", "Böse", "Kranich GmbH"]);
    expect(screen.queryByText(EMPTY)).toBeNull();

    fireEvent.click(toggle(/^Personen/));
    expect(toggle(/^Personen/).getAttribute("aria-pressed")).toBe("false");
    expect(fake.shown.at(-1)!.map((m) => m.label)).toEqual(["Kranich GmbH"]);
    fireEvent.click(toggle(/^Firmen/));
    expect(fake.shown.at(-1)).toEqual([]);
    expect(screen.getByText(EMPTY)).toBeTruthy();
    expect(toggle(/^Personen/).textContent).toBe("Personen (2)");
    expect(toggle(/^Firmen/).textContent).toBe("Firmen (1)");
    expect(fake.created).toBe(1);
  });

  it("follows a marker's click only to a person's or company's page", async () => {
    api.mapMarkers.mockResolvedValue(answer);
    const router = renderMap();
    await screen.findByRole("button", { name: "Personen (2)" });
    act(() => fake.open("https://example.test/"));
    expect(router.state.location.pathname).toBe("/map");
    await act(async () => fake.open(`/personen/${PERSON}`));
    expect(router.state.location.pathname).toBe(`/personen/${PERSON}`);
    expect(fake.destroyed).toBe(1);
  });

  it("shows the empty map's note when the query fails", async () => {
    api.mapMarkers.mockRejectedValue(new Error("kaputt"));
    renderMap();
    expect(await screen.findByText(EMPTY)).toBeTruthy();
    expect(fake.shown.every((list) => list.length === 0)).toBe(true);
  });

  it("asks for the team scope without a team when neither the address nor storage names one", async () => {
    api.mapMarkers.mockResolvedValue({ people: [], companies: [] });
    renderMap("/map?scope=team");
    await screen.findByText(EMPTY);
    expect(api.mapMarkers).toHaveBeenCalledWith({ scope: "team" }, expect.anything());
  });
});
