import type { ListDetail, ListSummary, SubjectType, TeamAccount } from "@pylo/contract";
import type { DropdownOption } from "../../ui";
import { counted, m } from "../../messages";

// The lists screens' small rules: count labels, relative ages, row menus and share targets.

const HOUR = 3_600_000;

export function countLabel(subject: SubjectType, count: number): string {
  return subject === "person" ? m.lists_count_people(counted(count)) : m.lists_count_companies(counted(count));
}

export function relativeAge(updatedAt: Date, now = Date.now()): string {
  const hours = Math.floor((now - updatedAt.getTime()) / HOUR);
  if (hours < 1) return m.lists_age_now();
  if (hours < 24) return m.lists_age_hours({ hours: String(hours) });
  const days = Math.floor(hours / 24);
  if (days < 7) return m.lists_age_days({ n: days, days: String(days) });
  return m.lists_age_weeks({ n: Math.floor(days / 7), weeks: String(Math.floor(days / 7)) });
}

export type ShareAction = { kind: "share" | "unshare"; accountId: string };

/** Reads a menu value "share:<id>" or "unshare:<id>". */
export function parseShareAction(value: string): ShareAction | null {
  const [kind, accountId] = value.split(":");
  return (kind === "share" || kind === "unshare") && accountId ? { kind, accountId } : null;
}

/** One entry per team account other than the list's home, ticked where the list is shared already. */
export function shareOptions(
  teams: readonly TeamAccount[],
  homeAccountId: string,
  sharedInto: ReadonlySet<string>,
): DropdownOption[] {
  return teams
    .filter((t) => t.kind === "team" && t.accountId !== homeAccountId)
    .map((t) => {
      const label = `${m.lists_share_into()}: ${t.name}`;
      return sharedInto.has(t.accountId)
        ? { value: `unshare:${t.accountId}`, label: `✓ ${label}` }
        : { value: `share:${t.accountId}`, label };
    });
}

/** The row menu offers sharing and deleting only where the server says they can run. */
export function rowMenuOptions(list: ListSummary, teams: readonly TeamAccount[]): DropdownOption[] {
  return [
    { value: "open", label: m.lists_open() },
    { value: "pin", label: list.isPinned ? m.lists_unpin() : m.lists_pin() },
    ...(list.can.share
      ? shareOptions(teams, list.homeAccountId, new Set(list.sharedTeams.map((t) => t.accountId)))
      : []),
    ...(list.can.delete ? [{ value: "delete", label: m.lists_delete() }] : []),
  ];
}

/** The account's name in share toasts, or "Team" when it is not among the user's accounts. */
export const accountName = (teams: readonly TeamAccount[], accountId: string) =>
  teams.find((t) => t.accountId === accountId)?.name ?? m.team_title();

/** Pinned lists in pin order; a missing position counts as 0. */
export const pinnedLists = (lists: readonly ListSummary[]) =>
  lists.filter((l) => l.isPinned).sort((a, b) => (a.pinPosition ?? 0) - (b.pinPosition ?? 0));

/** Whether a list is pinned: the "all" answer knows best, the shown lists are the fallback. */
export function isPinned(id: string, all: readonly ListSummary[] | undefined, shown: readonly ListSummary[]) {
  return (all?.find((l) => l.id === id) ?? shown.find((l) => l.id === id))?.isPinned ?? false;
}

/**
 * Whether people besides the owner see the list: visible to its home's members, shared into a team
 * (`sharedInto` targets) or shared in here from another account.
 */
export const isSharedList = (list: Pick<ListDetail, "teamVisible" | "shared">, sharedInto: number) =>
  list.teamVisible || list.shared !== null || sharedInto > 0;
