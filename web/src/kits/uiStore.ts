import { create } from "zustand";
import { platformStorage } from "../platform";

export const UI_STORE_KEY = "pylo.ui";
const UI_STORE_VERSION = 0;

export type Theme = "light" | "dark";

export interface UiState {
  theme: Theme;
  sidebarOpen: boolean;
  rightRailOpen: boolean;
  lastContactFilter: string;
}

export interface UiActions {
  setTheme(theme: Theme): void;
  toggleSidebar(): void;
  setSidebarOpen(open: boolean): void;
  toggleRightRail(): void;
  setRightRailOpen(open: boolean): void;
  setLastContactFilter(filter: string): void;
}

export const UI_DEFAULTS: UiState = {
  theme: "light",
  sidebarOpen: true,
  rightRailOpen: true,
  lastContactFilter: "",
};

/** Stored fields win over the defaults; a record of another version, or garbage, is ignored. */
export function readStoredUiState(raw: string | null): UiState {
  if (raw === null) return UI_DEFAULTS;
  let record: unknown;
  try {
    record = JSON.parse(raw);
  } catch {
    return UI_DEFAULTS;
  }
  if (typeof record !== "object" || record === null) return UI_DEFAULTS;
  const { state, version } = record as { state?: unknown; version?: unknown };
  if (version !== UI_STORE_VERSION || typeof state !== "object" || state === null) return UI_DEFAULTS;
  const stored = state as Partial<Record<keyof UiState, unknown>>;
  return {
    theme: stored.theme === "dark" || stored.theme === "light" ? stored.theme : UI_DEFAULTS.theme,
    sidebarOpen: typeof stored.sidebarOpen === "boolean" ? stored.sidebarOpen : UI_DEFAULTS.sidebarOpen,
    rightRailOpen: typeof stored.rightRailOpen === "boolean" ? stored.rightRailOpen : UI_DEFAULTS.rightRailOpen,
    lastContactFilter:
      typeof stored.lastContactFilter === "string" ? stored.lastContactFilter : UI_DEFAULTS.lastContactFilter,
  };
}

// Read synchronously at start, so the first render already has the stored theme.
export const uiStore = create<UiState & UiActions>()((set) => ({
  ...readStoredUiState(platformStorage.get(UI_STORE_KEY)),
  setTheme: (theme) => set({ theme }),
  toggleSidebar: () => set((s) => ({ sidebarOpen: !s.sidebarOpen })),
  setSidebarOpen: (sidebarOpen) => set({ sidebarOpen }),
  toggleRightRail: () => set((s) => ({ rightRailOpen: !s.rightRailOpen })),
  setRightRailOpen: (rightRailOpen) => set({ rightRailOpen }),
  setLastContactFilter: (lastContactFilter) => set({ lastContactFilter }),
}));

// Every change writes the whole record at once.
uiStore.subscribe(({ theme, sidebarOpen, rightRailOpen, lastContactFilter }) => {
  platformStorage.set(
    UI_STORE_KEY,
    JSON.stringify({ state: { theme, sidebarOpen, rightRailOpen, lastContactFilter }, version: UI_STORE_VERSION }),
  );
});
