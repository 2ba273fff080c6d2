import type { DuplicatePerson, MergeCandidateEntry } from "@pylo/contract";
import { m } from "../../messages";
import { Badge, PlainAvatar } from "../../ui";
import { candidateTone, scorePercent } from "./peopleDuplicatesModel";
import styles from "./PeopleDuplicates.module.css";

function PersonSummary({ person }: { person: DuplicatePerson }) {
  return (
    <span className={styles.person}>
      <PlainAvatar name={person.displayName} size={40} />
      <span className={styles.personText}>
        <span className={styles.personName}>{person.displayName}</span>
        <span className={styles.muted}>{person.primaryEmail ?? m.duplicates_no_email()}</span>
        <span className={styles.muted}>
          {m.duplicates_person_counts({
            nObservations: person.observations,
            nMeetings: person.meetingsAll,
            observations: person.observations,
            meetings: person.meetingsAll,
          })}
        </span>
      </span>
    </span>
  );
}

export function DuplicateCandidateRow({
  candidate,
  selected,
  onSelect,
}: {
  candidate: MergeCandidateEntry;
  selected: boolean;
  onSelect: () => void;
}) {
  return (
    <button
      type="button"
      aria-pressed={selected}
      className={[styles.row, selected && styles.rowSelected].filter(Boolean).join(" ")}
      onClick={onSelect}
    >
      <PersonSummary person={candidate.a} />
      <PersonSummary person={candidate.b} />
      <span className={styles.score}>
        <Badge tone={candidateTone(candidate.score)}>
          {m.duplicates_match({ percent: scorePercent(candidate.score) })}
        </Badge>
        <span className={styles.reason}>{candidate.reason}</span>
      </span>
    </button>
  );
}
