import { describe, expect, it, vi } from "vitest";
import { readStoredUiState, UI_DEFAULTS } from "./uiStore";

describe("stored UI state", () => {
  it.each<[string, string | null, Partial<typeof UI_DEFAULTS>]>([
    ["nothing stored", null, {}],
    ["garbage", "{oops", {}],
    ["another version", JSON.stringify({ state: { theme: "dark" }, version: 1 }), {}],
    ["no version", JSON.stringify({ state: { theme: "dark" } }), {}],
    [
      "stored fields",
      JSON.stringify({ state: { theme: "dark", sidebarOpen: false }, version: 0 }),
      { theme: "dark", sidebarOpen: false },
    ],
    ["fields of the wrong type", JSON.stringify({ state: { theme: "blue", rightRailOpen: "no" }, version: 0 }), {}],
  ])("%s", (_, raw, expected) => {
    expect(readStoredUiState(raw)).toEqual({ ...UI_DEFAULTS, ...expected });
  });

  it("starts from the stored record and writes the whole record on every change", async () => {
    window.localStorage.setItem("pylo.ui", JSON.stringify({ state: { theme: "dark" }, version: 0 }));
    vi.resetModules();
    const { uiStore } = await import("./uiStore");
    expect(uiStore.getState().theme).toBe("dark");
    uiStore.getState().toggleSidebar();
    expect(JSON.parse(window.localStorage.getItem("pylo.ui")!)).toEqual({
      state: { theme: "dark", sidebarOpen: false, rightRailOpen: true, lastContactFilter: "" },
      version: 0,
    });
  });
});
