/** Every screen that pages asks for this many records at a time. */
export const PAGE_SIZE = 50;

export interface PaginationInput {
  total?: number;
  offset: number;
  limit: number;
  /** Rows on this page; only consulted without a total. */
  currentCount?: number;
}

export type PaginationModel =
  | { kind: "hidden" }
  | { kind: "count"; total: number }
  | {
      kind: "pager";
      page: number;
      /** Null without a total. */
      pages: number | null;
      from: number;
      to: number;
      total: number | undefined;
      /** The offset lies beyond the last record (an old link, a list that shrank): "previous" leads to the last page. */
      pastEnd: boolean;
      hasPrevious: boolean;
      hasNext: boolean;
      previousOffset: number;
      nextOffset: number;
    };

export function paginationModel({ total, offset, limit, currentCount = 0 }: PaginationInput): PaginationModel {
  const page = Math.floor(offset / limit) + 1;
  const pages = total === undefined ? null : Math.max(1, Math.ceil(total / limit));
  const hasPrevious = offset > 0;
  const hasNext = pages === null ? currentCount >= limit : page < pages;
  if (!hasPrevious && !hasNext) return total === undefined ? { kind: "hidden" } : { kind: "count", total };
  const pastEnd = total !== undefined && offset >= total;
  return {
    kind: "pager",
    page,
    pages,
    from: offset + 1,
    to: total === undefined ? offset + currentCount : Math.min(offset + limit, total),
    total,
    pastEnd,
    hasPrevious,
    hasNext,
    previousOffset: pastEnd ? ((pages ?? 1) - 1) * limit : Math.max(0, offset - limit),
    nextOffset: offset + limit,
  };
}
