import { isLinkedInProfileUrl, type ConversationRow, type PersonProfile } from "@pylo/contract";
import { m } from "../../../messages";

const DAY_MS = 86_400_000;

/** The user sees the person only through a shared list: master data, no communication. */
export const isRestricted = (person: Pick<PersonProfile, "accessLevel">) => person.accessLevel !== "full";

/** The owners of the shared lists through which the user sees the person, joined for the notice. */
export function viaNames(sources: PersonProfile["sources"]): string {
  const names = sources.filter((s) => s.kind === "list").map((s) => s.name || s.email || s.userId);
  return [...new Set(names)].join(", ");
}

/** How long ago the last contact was, in whole days, then months of 30 days, then years. */
export function lastContactLabel(lastInteractionAt: Date | null, now: number): string {
  if (lastInteractionAt === null) return m.person_contact_none();
  const days = Math.floor((now - lastInteractionAt.getTime()) / DAY_MS);
  if (days <= 0) return m.person_contact_today();
  if (days === 1) return m.person_contact_yesterday();
  if (days < 30) return m.person_contact_days({ days });
  const months = Math.floor(days / 30);
  if (months < 24) return m.person_contact_months({ months });
  return m.person_contact_years({ years: Math.floor(months / 12) });
}

/**
 * An interaction's line: its subject, else what it was. Messages and calls carry no subject and
 * are not meetings, so only a meeting falls back to "Meeting".
 */
export function interactionLabel(interaction: { kind: string; subject: string | null }): string {
  if (interaction.subject) return interaction.subject;
  if (interaction.kind === "email") return m.person_recent_email();
  if (interaction.kind === "whatsapp") return m.person_recent_whatsapp();
  if (interaction.kind === "call") return m.person_recent_call();
  return m.person_recent_meeting();
}

/**
 * A typed LinkedIn address as it is stored: one without a scheme ("linkedin.com/in/name", what the
 * field's placeholder shows) gets https://; none when it is no profile address even so.
 */
export function linkedinProfileAddress(typed: string): string | null {
  const text = typed.trim();
  const url = /^[a-z][a-z0-9+.-]*:/i.test(text) ? text : `https://${text.replace(/^\/+/, "")}`;
  return isLinkedInProfileUrl(url) ? url : null;
}

/** A stored address as the row shows it: without the scheme and a leading "www.". */
export const linkedinDisplay = (url: string) => url.replace(/^https?:\/\//i, "").replace(/^www\./i, "");

// ---------------------------------------------------------------- timeline

export interface TimelineEntry {
  key: string;
  icon: "interaction" | "list";
  text: string;
  date: Date;
}

// The list's name, else the German word, in both languages.
const FALLBACK_LIST = "Liste";

function eventText(event: PersonProfile["timelineEvents"][number]): string {
  const list = event.listName ?? FALLBACK_LIST;
  if (event.kind === "list_entry.status_changed") {
    const to = event.to ?? "—";
    return event.from
      ? m.person_timeline_status_from({ from: event.from, to, list })
      : m.person_timeline_status({ to, list });
  }
  if (event.kind === "list_entry.removed") return m.person_timeline_removed({ list });
  return m.person_timeline_added({ list });
}

export const TIMELINE_LENGTH = 20;

/** Interactions (none when restricted) and list events, newest first, the newest 20 only. */
export function timelineEntries(
  person: Pick<PersonProfile, "recentInteractions" | "timelineEvents" | "accessLevel">,
): TimelineEntry[] {
  const interactions = isRestricted(person)
    ? []
    : person.recentInteractions.map((i) => ({
        key: `i:${i.id}`,
        icon: "interaction" as const,
        text: interactionLabel(i),
        date: i.occurredAt,
      }));
  const events = person.timelineEvents.map((e, n) => ({
    key: `e:${n}`,
    icon: "list" as const,
    text: eventText(e),
    date: e.occurredAt,
  }));
  return [...interactions, ...events].sort((a, b) => b.date.getTime() - a.date.getTime()).slice(0, TIMELINE_LENGTH);
}

// ---------------------------------------------------------------- conversation

export const CONVERSATION_PAGE = 50;

export type ConversationItem =
  { type: "day"; key: string; date: Date } | { type: "row"; key: string; row: ConversationRow };

const dayOf = (date: Date) => `${date.getFullYear()}-${date.getMonth()}-${date.getDate()}`;

/** Rows arrive newest first and read oldest first, with a day line before each new calendar day. */
export function conversationItems(rows: readonly ConversationRow[]): ConversationItem[] {
  const items: ConversationItem[] = [];
  let day = "";
  for (const row of [...rows].reverse()) {
    const rowDay = dayOf(row.occurredAt);
    if (rowDay !== day) items.push({ type: "day", key: `d:${rowDay}`, date: row.occurredAt });
    day = rowDay;
    items.push({ type: "row", key: row.id, row });
  }
  return items;
}

export const isBubble = (row: ConversationRow) => row.kind === "email" || row.kind === "whatsapp";

/** What a message bubble says; `fallback` when nothing was stored and the kind stands in. */
export function bubbleText(row: ConversationRow): { text: string; fallback: boolean } {
  if (row.kind === "email")
    return row.subject
      ? { text: row.subject, fallback: false }
      : { text: m.person_conversation_no_subject(), fallback: false };
  if (row.text) return { text: row.text, fallback: false };
  return { text: m.person_conversation_no_text({ kind: row.messageKind ?? row.kind }), fallback: true };
}
