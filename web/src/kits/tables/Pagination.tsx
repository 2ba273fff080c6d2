import { formatCount, m } from "../../messages";
import { IconArrowLeft, IconArrowRight, Spinner } from "../../ui";
import { paginationModel } from "./pagination";
import styles from "./tables.module.css";

export interface PaginationProps {
  total?: number;
  offset: number;
  limit: number;
  currentCount?: number;
  busy?: boolean;
  onOffsetChange: (offset: number) => void;
  /** What the pages hold, e.g. "Firmen": names the paging controls. */
  unitLabel: string;
  /** The total with its noun in the number's form ("1 Firma", "3 Firmen"), shown when all fit on one page. */
  countLabel: (count: number) => string;
}

/** The paging footer of the record tables: range on the left, previous/next on the right. */
export function Pagination({
  total,
  offset,
  limit,
  currentCount,
  busy = false,
  onOffsetChange,
  unitLabel,
  countLabel,
}: PaginationProps) {
  const model = paginationModel({ total, offset, limit, currentCount });
  if (model.kind === "hidden") return null;
  if (model.kind === "count") {
    return (
      <div className={styles.pager}>
        <span className={styles.pagerRange}>{countLabel(model.total)}</span>
      </div>
    );
  }
  return (
    <nav className={styles.pager} aria-label={unitLabel} aria-busy={busy || undefined}>
      <span className={styles.pagerRange}>
        {busy && <Spinner size={12} className={styles.pagerSpinner} />}
        {model.total === undefined
          ? m.pagination_page({ page: formatCount(model.page) })
          : model.pastEnd
            ? m.pagination_past_end({ from: formatCount(model.from), total: formatCount(model.total) })
            : m.pagination_range({
                from: formatCount(model.from),
                to: formatCount(model.to),
                total: formatCount(model.total),
              })}
      </span>
      <span className={styles.pagerControls}>
        <button
          type="button"
          className={styles.pagerButton}
          aria-label={m.pagination_prev()}
          title={m.pagination_prev()}
          disabled={!model.hasPrevious || busy}
          onClick={() => onOffsetChange(model.previousOffset)}
        >
          <IconArrowLeft size={16} />
        </button>
        {model.pages !== null && !model.pastEnd && (
          <span className={styles.pagerPages}>
            {formatCount(model.page)} / {formatCount(model.pages)}
          </span>
        )}
        <button
          type="button"
          className={styles.pagerButton}
          aria-label={m.pagination_next()}
          title={m.pagination_next()}
          disabled={!model.hasNext || busy}
          onClick={() => onOffsetChange(model.nextOffset)}
        >
          <IconArrowRight size={16} />
        </button>
      </span>
    </nav>
  );
}
