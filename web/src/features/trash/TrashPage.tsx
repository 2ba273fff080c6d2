import type { TrashEntry } from "@pylo/contract";
import { formatNumericDate, m } from "../../messages";
import { Button, Card, IconRefresh, PlainAvatar } from "../../ui";
import { shownName } from "./trashModel";
import { useTrash } from "./useTrash";
import styles from "./TrashPage.module.css";

function TrashRow({ entry, onRestore, busy }: { entry: TrashEntry; onRestore: () => void; busy: boolean }) {
  const name = shownName(entry);
  return (
    <li className={styles.row}>
      <PlainAvatar name={name} size={32} />
      <div className={styles.text}>
        <span className={styles.name}>{name}</span>
        <span className={styles.meta}>
          {entry.email ? `${entry.email} · ` : ""}
          {m.trash_deleted_on()} {formatNumericDate(entry.decidedAt)}
        </span>
      </div>
      <Button variant="secondary" size="sm" icon={<IconRefresh size={14} />} loading={busy} onClick={onRestore}>
        {m.trash_restore()}
      </Button>
    </li>
  );
}

/** Deleted contacts, each of which can be restored. */
export function TrashPage() {
  const { entries, restore, restoring } = useTrash();
  return (
    <div className={styles.page}>
      <h1 className={styles.title}>{m.trash_title()}</h1>
      <p className={styles.lead}>{m.trash_lead()}</p>
      {entries.isPending ? (
        <p className={styles.meta}>{m.page_loading()}</p>
      ) : entries.isError ? (
        <Card>
          <p className={styles.error}>{m.trash_load_error()}</p>
        </Card>
      ) : entries.data.length === 0 ? (
        <Card>
          <p className={styles.empty}>{m.trash_empty()}</p>
        </Card>
      ) : (
        <Card flush>
          <ul className={styles.list}>
            {entries.data.map((entry) => (
              <TrashRow key={entry.id} entry={entry} busy={restoring} onRestore={() => restore(entry.id)} />
            ))}
          </ul>
        </Card>
      )}
    </div>
  );
}
