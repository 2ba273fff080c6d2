import {
  Outlet,
  RouterProvider,
  createMemoryHistory,
  createRootRoute,
  createRoute,
  createRouter,
} from "@tanstack/react-router";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import { describe, expect, it } from "vitest";
import { useBack } from "./useBack";

function BackLink() {
  const back = useBack("/companies");
  return (
    <button type="button" onClick={back}>
      Zurück
    </button>
  );
}

function renderAt(entry: string) {
  const root = createRootRoute({ component: Outlet });
  const page = (path: string, component: () => ReactNode) =>
    createRoute({ getParentRoute: () => root, path, component });
  const router = createRouter({
    routeTree: root.addChildren([
      page("/companies", () => <p>Firmenliste</p>),
      page("/heute", () => <p>Heute</p>),
      page("/companies/$companyId", BackLink),
    ]),
    history: createMemoryHistory({ initialEntries: [entry] }),
  });
  render(<RouterProvider router={router} />);
  return router;
}

describe("useBack", () => {
  it("goes to the fallback from a page opened directly", async () => {
    const router = renderAt("/companies/42");
    await userEvent.click(await screen.findByRole("button", { name: "Zurück" }));
    expect(await screen.findByText("Firmenliste")).toBeTruthy();
    expect(router.state.location.pathname).toBe("/companies");
  });

  it("goes one step back when the page was reached from another one", async () => {
    const router = renderAt("/heute");
    await screen.findByText("Heute");
    await router.navigate({ to: "/companies/$companyId", params: { companyId: "42" } });
    await userEvent.click(await screen.findByRole("button", { name: "Zurück" }));
    expect(await screen.findByText("Heute")).toBeTruthy();
    expect(router.state.location.pathname).toBe("/heute");
  });
});
