import { formatDate, m } from "../../messages";
import { Badge, PlainAvatar, ScoreRing } from "../../ui";
import { Subtitle } from "../../kits/tables/PeopleTable";
import tables from "../../kits/tables/tables.module.css";
import type { NetworkRow } from "./networkModel";
import styles from "./NetworkPage.module.css";

/** The people as cards; a card opens the person. */
export function PeopleGrid({ rows, onOpen }: { rows: readonly NetworkRow[]; onOpen: (id: string) => void }) {
  if (rows.length === 0) return <p className={styles.muted}>{m.facet_no_matches()}</p>;
  return (
    <div className={tables.cardGrid}>
      {rows.map((row) => (
        <button key={row.id} type="button" className={tables.gridCard} onClick={() => onOpen(row.id)}>
          <span className={styles.cardHead}>
            <PlainAvatar name={row.displayName} src={row.imageUrl} size={32} />
            <span className={styles.cardName}>
              <strong>{row.displayName}</strong>
              <Subtitle text={row.subtitle || row.primaryEmail || "—"} />
            </span>
            <ScoreRing score={row.score ?? null} />
          </span>
          {row.tags.length > 0 && (
            <span className={styles.cardTags}>
              {row.tags.slice(0, 3).map((t) => (
                <Badge key={t.label} tone={t.tone}>
                  {t.label}
                </Badge>
              ))}
            </span>
          )}
          <span className={styles.cardFoot}>
            {row.location || "—"} · {row.lastInteractionAt ? formatDate(row.lastInteractionAt) || "–" : "–"}
          </span>
        </button>
      ))}
    </div>
  );
}
