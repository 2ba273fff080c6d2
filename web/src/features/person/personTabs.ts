import type { PersonProfile } from "@pylo/contract";
import { m } from "../../messages";
import type { PersonTab } from "./usePersonPage";

const TABS: { key: PersonTab; label: () => string; count?: keyof PersonProfile["counts"] }[] = [
  { key: "overview", label: m.profile_tab_overview },
  { key: "timeline", label: m.person_tab_timeline, count: "timeline" },
  { key: "interactions", label: m.profile_tab_interactions },
  { key: "notes", label: m.profile_tab_notes, count: "notes" },
  { key: "files", label: m.profile_tab_files, count: "files" },
  { key: "tasks", label: m.person_tab_tasks },
  { key: "connections", label: m.person_tab_connections },
];

/** The tabs, with their counts once the person is read. */
export const personTabs = (counts: PersonProfile["counts"] | undefined) =>
  TABS.map((t) => ({ key: t.key, label: t.label(), ...(t.count && counts ? { count: counts[t.count] } : {}) }));
