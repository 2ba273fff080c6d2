import { defaultFilter } from "cmdk";
import type { ListSummary } from "@pylo/contract";
import { formatCount, m } from "../../messages";
import { type IconComponent, IconPlug, IconSparkles } from "../../ui";
import { listDotColor, modes, networkSections, sidebarLists } from "./navigation";

export interface PaletteEntry {
  /** Unique within the palette; also the command menu's value. */
  key: string;
  label: string;
  icon?: IconComponent;
  /** A colour dot instead of an icon. */
  dot?: string;
  /** Shown at the right, such as a list's member count. */
  hint?: string;
  /** What typing is matched against; the label when absent. */
  searchText?: string;
  keywords?: string[];
  to?: string;
  /** Found by the server rather than matched here: always shown. */
  found?: boolean;
}

export interface PaletteGroup {
  key: string;
  heading: string;
  entries: PaletteEntry[];
}

const MODE_KEYWORDS = ["modus", "gehe zu"];

/**
 * The palette's fixed groups, in order: modes, the network entries with the sidebar's lists,
 * the saved views, the actions.
 */
export function paletteGroups(lists: readonly ListSummary[] | undefined): PaletteGroup[] {
  const network = networkSections({ people: null, companies: null, legalOrganisations: null, merges: null, lists: [] });
  const section = (key: string) => network.find((s) => s.key === key)?.items ?? [];
  const fromSidebar = (prefix: string) => (item: (typeof network)[number]["items"][number]) => ({
    key: `${prefix}-${item.key}`,
    label: item.label,
    icon: item.icon,
    to: item.to,
  });
  return [
    {
      key: "modes",
      heading: m.shell_palette_modes(),
      entries: modes().map((mode) => ({
        key: `mode-${mode.key}`,
        label: mode.label,
        icon: mode.icon,
        searchText: `Modus ${mode.label}`,
        keywords: MODE_KEYWORDS,
        to: mode.to,
      })),
    },
    {
      key: "network",
      heading: m.shell_palette_network(),
      entries: [
        ...section("entities").map(fromSidebar("network")),
        ...sidebarLists(lists ?? []).map((list) => ({
          key: `list-${list.id}`,
          label: list.name,
          dot: listDotColor(list),
          hint: formatCount(list.size),
          searchText: `Liste ${list.name}`,
          keywords: ["liste"],
          to: `/listen/${list.id}`,
        })),
      ],
    },
    { key: "views", heading: m.shell_palette_views(), entries: section("views").map(fromSidebar("view")) },
    {
      key: "actions",
      heading: m.shell_palette_actions(),
      entries: [
        { key: "action-warm-intros", label: m.shell_ask_warm_intros(), icon: IconSparkles, to: "/ask" },
        { key: "action-integrations", label: m.shell_settings_integrations(), icon: IconPlug, to: "/settings/konten" },
        { key: "action-beta", label: m.shell_settings_beta(), icon: IconSparkles, to: "/settings/beta" },
        ...section("maintenance").map(fromSidebar("action")),
      ],
    },
  ];
}

/** How well an entry matches what was typed: 0 for no match, higher for better (the command menu's scoring). */
export function paletteScore(entry: PaletteEntry, query: string): number {
  if (entry.found) return 1;
  if (!query.trim()) return 1;
  return defaultFilter(entry.searchText ?? entry.label, query.trim(), entry.keywords);
}

/** The groups with only the entries that match; groups left empty disappear. */
export function filterPalette(groups: readonly PaletteGroup[], query: string): PaletteGroup[] {
  return groups
    .map((group) => ({ ...group, entries: group.entries.filter((entry) => paletteScore(entry, query) > 0) }))
    .filter((group) => group.entries.length > 0);
}

/** The palette's shortcut as the keyboard labels it: ⌘K on Apple's systems, Ctrl K everywhere else. */
export function paletteShortcut(platform: string): string {
  return /^(Mac|iPhone|iPad)/.test(platform) ? "⌘K" : m.shell_search_shortcut_ctrl();
}
