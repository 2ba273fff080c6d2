import type { DuplicatePerson, MergeCandidateEntry } from "@pylo/contract";
import { Fragment } from "react";
import { formatNumericDate, m } from "../../messages";
import { Badge, Button, IconRefresh, PlainAvatar } from "../../ui";
import styles from "./PeopleDuplicates.module.css";

const joined = (values: string[]) => (values.length > 0 ? values.join(", ") : "–");

/** An address or value that may break after "@" and ".", where a reader expects it, not inside a word. */
function Breakable({ text }: { text: string }) {
  return text.split(/(?<=[@.])/).map((part, i) => (
    <Fragment key={i}>
      {i > 0 && <wbr />}
      {part}
    </Fragment>
  ));
}

function PersonCard({ person, kept }: { person: DuplicatePerson; kept: boolean }) {
  return (
    <div className={[styles.panelCard, kept && styles.panelCardKept].filter(Boolean).join(" ")}>
      <PlainAvatar name={person.displayName} size={40} />
      <span className={styles.personName}>{person.displayName}</span>
      <span className={styles.muted}>
        <Breakable text={person.primaryEmail ?? m.duplicates_no_email()} />
      </span>
      {kept ? <Badge tone="blue">{m.duplicates_keep_name()}</Badge> : <Badge>{m.duplicates_data_merges()}</Badge>}
    </div>
  );
}

function comparisonRows(p: DuplicatePerson): string[] {
  return [
    p.displayName,
    joined(p.emails),
    joined(p.phones),
    m.duplicates_meetings_value({ all: p.meetingsAll, recent: p.meetings90 }),
    p.lastInteractionAt ? formatNumericDate(p.lastInteractionAt) : "–",
    String(p.observations),
  ];
}

export function MergePanel({
  candidate,
  keptId,
  onSwap,
  onMerge,
  onReject,
  merging,
  rejecting,
}: {
  candidate: MergeCandidateEntry;
  keptId: string;
  /** Absent where only one side may be kept. */
  onSwap?: () => void;
  /** Absent where neither side may be kept: only keeping them apart can run. */
  onMerge?: () => void;
  onReject: () => void;
  merging: boolean;
  rejecting: boolean;
}) {
  const [kept, other] = keptId === candidate.a.id ? [candidate.a, candidate.b] : [candidate.b, candidate.a];
  const labels = [
    m.duplicates_row_name(),
    m.duplicates_row_email(),
    m.duplicates_row_phone(),
    m.duplicates_row_meetings(),
    m.duplicates_row_last(),
    m.duplicates_row_observations(),
  ];
  const keptRows = comparisonRows(kept);
  const otherRows = comparisonRows(other);
  return (
    <aside className={styles.panel} aria-label={m.duplicates_merge()}>
      <h2 className={styles.panelTitle}>{m.duplicates_merge()}</h2>
      <p className={styles.hint}>{m.duplicates_merge_hint()}</p>
      <div className={styles.panelPair}>
        <PersonCard person={kept} kept />
        {onSwap && (
          <button
            type="button"
            className={styles.swap}
            aria-label={m.duplicates_swap()}
            title={m.duplicates_swap()}
            onClick={onSwap}
          >
            <IconRefresh size={16} />
          </button>
        )}
        <PersonCard person={other} kept={false} />
      </div>
      {onMerge && (
        <Button fullWidth loading={merging} disabled={rejecting} onClick={onMerge}>
          {m.duplicates_merge()}
        </Button>
      )}
      <Button fullWidth variant="secondary" loading={rejecting} disabled={merging} onClick={onReject}>
        {m.duplicates_keep_separate()}
      </Button>
      <h3 className={styles.subTitle}>{m.duplicates_comparison()}</h3>
      <table className={styles.comparison}>
        <tbody>
          {labels.map((label, i) => (
            <tr key={label}>
              <th scope="row">{label}</th>
              <td>
                <Breakable text={keptRows[i]!} />
              </td>
              <td>
                <Breakable text={otherRows[i]!} />
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </aside>
  );
}
