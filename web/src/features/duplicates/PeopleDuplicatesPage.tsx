import { counted, m } from "../../messages";
import { Badge, Card } from "../../ui";
import { DuplicateCandidateRow } from "./DuplicateCandidateRow";
import { MergePanel } from "./MergePanel";
import { keepable } from "./peopleDuplicatesModel";
import { usePeopleDuplicates } from "./usePeopleDuplicates";
import styles from "./PeopleDuplicates.module.css";

/** Candidate pairs of people on which only the user decides, one at a time. */
export function PeopleDuplicatesPage() {
  const d = usePeopleDuplicates();
  const list = d.candidates.data;
  return (
    <div className={styles.layout}>
      <div className={styles.main}>
        <div className={styles.heading}>
          <h1 className={styles.title}>{m.duplicates_title()}</h1>
          {list && <Badge>{m.duplicates_count(counted(list.length))}</Badge>}
        </div>
        <p className={styles.lead}>{m.duplicates_lead()}</p>
        {d.candidates.isPending ? (
          <p className={styles.muted}>{m.page_loading()}</p>
        ) : d.candidates.isError ? (
          <Card>
            <p className={styles.error}>{m.duplicates_load_error()}</p>
          </Card>
        ) : list!.length === 0 ? (
          <Card>
            <p className={styles.emptyText}>{m.duplicates_empty()}</p>
          </Card>
        ) : (
          <div className={styles.list}>
            {list!.map((c) => (
              <DuplicateCandidateRow
                key={c.id}
                candidate={c}
                selected={c.id === d.selected?.id}
                onSelect={() => d.select(c.id)}
              />
            ))}
          </div>
        )}
      </div>
      {d.selected && (
        <MergePanel
          candidate={d.selected}
          keptId={d.keptId(d.selected)}
          onSwap={keepable(d.selected).length === 2 ? () => d.swap(d.selected!) : undefined}
          onMerge={keepable(d.selected).length > 0 ? () => d.merge(d.selected!) : undefined}
          onReject={() => d.reject(d.selected!)}
          merging={d.merging}
          rejecting={d.rejecting}
        />
      )}
    </div>
  );
}
