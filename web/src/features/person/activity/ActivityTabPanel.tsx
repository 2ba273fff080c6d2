import type { PersonProfile } from "@pylo/contract";
import { m } from "../../../messages";
import { Card } from "../../../ui";
import { EmptyState } from "../../../kits/profile";
import { isRestricted } from "./activityModel";
import { ConversationView } from "./ConversationView";
import { RestrictedNotice } from "./RestrictedNotice";
import { TimelineCard } from "./TimelineCard";

export type ActivityTab = "timeline" | "interactions" | "notes" | "files" | "tasks" | "connections";

// Tabs whose content is still to come: a card with an empty state.
const PLACEHOLDERS = {
  notes: [m.person_notes_title, m.person_notes_empty, m.person_notes_hint],
  files: [m.person_files_title, m.person_files_empty, m.person_files_hint],
  tasks: [m.person_tasks_title, m.person_tasks_empty, m.person_tasks_hint],
  connections: [m.person_connections_title, m.person_connections_tab_empty, m.person_connections_tab_hint],
} as const;

type Person = Pick<PersonProfile, "id" | "accessLevel" | "sources" | "recentInteractions" | "timelineEvents">;

/** The profile's tabs beside the overview. */
export function ActivityTabPanel({ tab, person }: { tab: ActivityTab; person: Person }) {
  if (tab === "timeline") return <TimelineCard person={person} />;
  if (tab === "interactions") {
    return (
      <Card title={m.person_interactions_title()}>
        {isRestricted(person) ? (
          <RestrictedNotice sources={person.sources} />
        ) : (
          <ConversationView personId={person.id} />
        )}
      </Card>
    );
  }
  const [title, empty, hint] = PLACEHOLDERS[tab];
  return (
    <Card title={title()}>
      <EmptyState title={empty()} hint={hint()} />
    </Card>
  );
}
