import type { ListSummary } from "@pylo/contract";
import { formatCount, m } from "../../messages";
import {
  IconBarChart,
  IconBell,
  IconBriefcase,
  IconBuilding,
  IconCalendar,
  IconChat,
  IconCheckSquare,
  IconClock,
  type IconComponent,
  IconCopy,
  IconCreditCard,
  IconDocument,
  IconDownload,
  IconGift,
  IconGlobe,
  IconList,
  IconNetwork,
  IconPlug,
  IconPlus,
  IconSparkles,
  IconTrash,
  IconTrendUp,
  IconUser,
  IconUserPlus,
  IconUsers,
} from "../../ui";

// What the rail and the sidebar show for each mode. Texts are read when a function runs, so they
// follow the current language.

export type ModeKey = "ask" | "netzwerk" | "signale" | "heute" | "berichte";

export interface Mode {
  key: ModeKey;
  label: string;
  icon: IconComponent;
  to: string;
  badge?: number;
}

export function modes(): Mode[] {
  return [
    { key: "ask", label: m.shell_mode_ask(), icon: IconSparkles, to: "/ask" },
    { key: "netzwerk", label: m.shell_mode_netzwerk(), icon: IconNetwork, to: "/netzwerk" },
    // The signals preview's fixed number of unread signals.
    { key: "signale", label: m.shell_mode_signale(), icon: IconBell, to: "/signale", badge: 9 },
    { key: "heute", label: m.shell_mode_heute(), icon: IconCalendar, to: "/heute" },
    { key: "berichte", label: m.shell_mode_berichte(), icon: IconBarChart, to: "/berichte" },
  ];
}

const MODE_TARGETS: [ModeKey, string][] = [
  ["ask", "/ask"],
  ["netzwerk", "/netzwerk"],
  ["signale", "/signale"],
  ["heute", "/heute"],
  ["berichte", "/berichte"],
];

/** The first mode whose target is the path or a parent of it; every other path is the network's. */
export function modeForPath(path: string): ModeKey {
  return MODE_TARGETS.find(([, to]) => path === to || path.startsWith(`${to}/`))?.[0] ?? "netzwerk";
}

export const isSettingsPath = (path: string) => path.startsWith("/settings");

export interface SidebarEntry {
  key: string;
  label: string;
  icon?: IconComponent;
  /** A colour dot instead of an icon (a CSS colour). */
  dot?: string;
  count?: string;
  countLoading?: boolean;
  badge?: number;
  soon?: boolean;
  lock?: "open" | "closed";
  to?: string;
  skeleton?: boolean;
}

export interface SidebarSectionData {
  key: string;
  title?: string;
  items: SidebarEntry[];
  actionLabel?: string;
  actionIcon?: IconComponent;
  actionTo?: string;
}

/** A live figure of the sidebar: absent while it loads, null when the read failed. */
export type LiveCount = number | null | undefined;

export interface NetworkLive {
  people: LiveCount;
  companies: LiveCount;
  legalOrganisations: LiveCount;
  merges: LiveCount;
  /** Undefined while loading, null when the read failed. */
  lists: ListSummary[] | null | undefined;
}

function countFields(value: LiveCount): Pick<SidebarEntry, "count" | "countLoading"> {
  if (value === undefined) return { countLoading: true };
  if (value === null) return {};
  return { count: formatCount(value) };
}

/** Pinned lists by pin position (absent counts as 0), then the rest in the answer's order; six at most. */
export function sidebarLists(lists: readonly ListSummary[]): ListSummary[] {
  const pinned = lists.filter((l) => l.isPinned).sort((a, b) => (a.pinPosition ?? 0) - (b.pinPosition ?? 0));
  const others = lists.filter((l) => !l.isPinned);
  return [...pinned, ...others].slice(0, 6);
}

export const listDotColor = (list: Pick<ListSummary, "kind">) =>
  list.kind === "dynamic" ? "var(--chip-purple-text)" : "var(--color-accent)";

export function networkSections(live: NetworkLive): SidebarSectionData[] {
  const lists: SidebarEntry[] =
    live.lists === undefined
      ? [0, 1, 2].map((i) => ({ key: `skeleton-${i}`, label: "", skeleton: true }))
      : sidebarLists(live.lists ?? []).map((list) => ({
          key: `list-${list.id}`,
          label: list.name,
          dot: listDotColor(list),
          count: formatCount(list.size),
          lock: list.teamVisible ? "open" : "closed",
          to: `/listen/${list.id}`,
        }));
  return [
    {
      key: "entities",
      items: [
        {
          key: "people",
          label: m.shell_nav_all_people(),
          icon: IconUsers,
          to: "/netzwerk",
          ...countFields(live.people),
        },
        {
          key: "companies",
          label: m.shell_nav_all_companies(),
          icon: IconBuilding,
          to: "/companies",
          ...countFields(live.companies),
        },
        {
          key: "legal",
          label: m.nav_all_legal_companies(),
          icon: IconBriefcase,
          to: "/legal-companies",
          ...countFields(live.legalOrganisations),
        },
        { key: "map", label: m.shell_nav_map(), icon: IconGlobe, to: "/map" },
      ],
    },
    {
      key: "lists",
      title: m.shell_lists_title(),
      actionLabel: m.shell_lists_create(),
      actionIcon: IconPlus,
      actionTo: "/listen/erstellen",
      items: [...lists, { key: "all-lists", label: m.shell_lists_view_all(), icon: IconList, to: "/listen" }],
    },
    {
      key: "views",
      title: m.shell_views_title(),
      items: [
        { key: "recently-contacted", label: m.shell_view_recently_contacted(), icon: IconClock },
        { key: "recently-added", label: m.shell_view_recently_added(), icon: IconUserPlus },
        { key: "no-interaction", label: m.shell_view_no_interaction(), icon: IconClock },
      ],
    },
    {
      key: "maintenance",
      items: [
        {
          key: "duplicates",
          label: m.shell_nav_duplicates(),
          icon: IconCopy,
          to: "/dubletten",
          // Only a known figure is shown; this entry has no placeholder while it loads.
          ...(typeof live.merges === "number" ? { count: formatCount(live.merges) } : {}),
        },
        {
          key: "company-duplicates",
          label: m.shell_nav_company_duplicates(),
          icon: IconCopy,
          to: "/companies/dubletten",
        },
        { key: "import", label: m.shell_nav_import(), icon: IconDownload },
        { key: "trash", label: m.shell_nav_trash(), icon: IconTrash, to: "/papierkorb" },
      ],
    },
  ];
}

function askSections(): SidebarSectionData[] {
  return [
    {
      key: "actions",
      items: [
        { key: "new-chat", label: m.shell_ask_new_chat(), icon: IconPlus },
        { key: "warm-intros", label: m.shell_ask_warm_intros(), icon: IconSparkles },
      ],
    },
    { key: "history", title: m.shell_ask_history(), items: [] },
  ];
}

function signalSections(): SidebarSectionData[] {
  return [
    {
      key: "inbox",
      items: [
        { key: "all", label: m.shell_signals_all(), icon: IconBell, count: "24" },
        { key: "unread", label: m.shell_signals_unread(), icon: IconBell, badge: 9 },
      ],
    },
    {
      key: "by-type",
      title: m.shell_signals_by_type(),
      items: [
        { key: "job-changes", label: m.shell_signals_job_changes(), icon: IconBriefcase, count: "6" },
        { key: "funding", label: m.shell_signals_funding(), icon: IconTrendUp, count: "4" },
        { key: "new-founders", label: m.shell_signals_new_founders(), icon: IconUserPlus, count: "2" },
        { key: "birthdays", label: m.shell_signals_birthdays(), icon: IconGift, count: "3" },
      ],
    },
    {
      key: "manage",
      items: [
        { key: "rules", label: m.shell_signals_rules(), icon: IconCheckSquare, soon: true },
        { key: "channels", label: m.shell_signals_channels(), icon: IconChat, soon: true },
      ],
    },
  ];
}

function todaySections(): SidebarSectionData[] {
  return [
    {
      key: "today",
      items: [
        { key: "overview", label: m.shell_today_overview(), icon: IconCalendar, to: "/heute" },
        { key: "tasks", label: m.shell_today_tasks(), icon: IconCheckSquare, soon: true },
        { key: "followups", label: m.shell_today_followups(), icon: IconClock, soon: true },
        { key: "calendar", label: m.shell_today_calendar(), icon: IconCalendar, soon: true },
      ],
    },
    {
      key: "streams",
      items: [
        { key: "interactions", label: m.shell_today_interactions(), icon: IconChat, soon: true },
        { key: "notes", label: m.shell_today_notes(), icon: IconDocument, soon: true },
      ],
    },
  ];
}

function reportSections(): SidebarSectionData[] {
  return [
    {
      key: "reports",
      items: [
        { key: "overview", label: m.shell_reports_overview(), icon: IconBarChart },
        { key: "growth", label: m.shell_reports_growth(), icon: IconTrendUp },
        { key: "team", label: m.shell_reports_team(), icon: IconUsers },
      ],
    },
  ];
}

function settingsSections(): SidebarSectionData[] {
  return [
    {
      key: "settings",
      title: m.shell_settings_title(),
      items: [
        { key: "integrations", label: m.shell_settings_integrations(), icon: IconPlug, to: "/settings/konten" },
        { key: "language", label: m.shell_settings_language(), icon: IconGlobe, to: "/settings/sprache" },
        { key: "profile", label: m.shell_settings_profile(), icon: IconUser, soon: true },
        { key: "team", label: m.shell_settings_team(), icon: IconUsers, to: "/settings/team" },
        { key: "beta", label: m.shell_settings_beta(), icon: IconSparkles, to: "/settings/beta" },
        { key: "notifications", label: m.shell_settings_notifications(), icon: IconBell, soon: true },
        { key: "billing", label: m.shell_settings_billing(), icon: IconCreditCard, soon: true },
      ],
    },
  ];
}

export interface SidebarContent {
  /** The rail's mode, or none on the settings pages. */
  mode: ModeKey | null;
  sections: SidebarSectionData[];
  scopeToggle: boolean;
}

export function sidebarFor(path: string, live: NetworkLive): SidebarContent {
  if (isSettingsPath(path)) return { mode: null, sections: settingsSections(), scopeToggle: false };
  const mode = modeForPath(path);
  switch (mode) {
    case "ask":
      return { mode, sections: askSections(), scopeToggle: false };
    case "signale":
      return { mode, sections: signalSections(), scopeToggle: false };
    case "heute":
      return { mode, sections: todaySections(), scopeToggle: false };
    case "berichte":
      return { mode, sections: reportSections(), scopeToggle: false };
    case "netzwerk":
      return { mode, sections: networkSections(live), scopeToggle: true };
  }
}

/** The first entry, in section order, whose target is exactly the path. */
export function activeEntryKey(sections: readonly SidebarSectionData[], path: string): string | undefined {
  for (const section of sections) {
    const entry = section.items.find((item) => item.to === path);
    if (entry) return `${section.key}/${entry.key}`;
  }
  return undefined;
}
