import type { PersonProfile } from "@pylo/contract";
import type { CSSProperties } from "react";
import { formatDate, m } from "../../../messages";
import { Card, IconPhone, IconTrendUp } from "../../../ui";
import { EmptyState } from "../../../kits/profile";
import { isRestricted, timelineEntries } from "./activityModel";
import { RestrictedNotice } from "./RestrictedNotice";
import styles from "./activity.module.css";

type Person = Pick<PersonProfile, "accessLevel" | "sources" | "recentInteractions" | "timelineEvents">;

// Rows rise in one after the other; from the ninth on they come together.
const STAGGER_ROWS = 9;

export function TimelineCard({ person }: { person: Person }) {
  const entries = timelineEntries(person);
  const restricted = isRestricted(person);
  return (
    <Card title={m.person_timeline_title()}>
      {entries.length === 0 && !restricted ? (
        <EmptyState title={m.person_timeline_empty()} hint={m.person_timeline_empty_hint()} />
      ) : (
        <div className={styles.timeline}>
          {restricted && <RestrictedNotice sources={person.sources} />}
          {entries.length > 0 && (
            <ul className={styles.rows}>
              {entries.map((entry, index) => (
                <li
                  key={entry.key}
                  className={styles.timelineRow}
                  style={{ "--stagger": Math.min(index, STAGGER_ROWS - 1) } as CSSProperties}
                >
                  <span className={styles.timelineIcon} aria-hidden="true">
                    {entry.icon === "interaction" ? <IconPhone size={15} /> : <IconTrendUp size={15} />}
                  </span>
                  <span className={styles.timelineText}>{entry.text}</span>
                  <span className={styles.when}>{formatDate(entry.date)}</span>
                </li>
              ))}
            </ul>
          )}
        </div>
      )}
    </Card>
  );
}
