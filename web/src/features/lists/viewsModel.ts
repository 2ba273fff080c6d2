import {
  DEFAULT_LAYOUT_CONFIG,
  TABLE_COLUMN_LIMIT,
  type GroupBy,
  type LayoutConfig,
  type ListView,
} from "@pylo/contract";

// Which saved view a list shows, and what it shows of it.

/** The chosen view, else the first one; none while the list has no view. */
export function displayedView(views: readonly ListView[] | undefined, chosenId: string | null): ListView | undefined {
  return views?.find((v) => v.id === chosenId) ?? views?.[0];
}

export const layoutOf = (view: ListView | undefined) => view?.defaultLayout ?? "table";
export const configOf = (view: ListView | undefined): LayoutConfig => view?.layoutConfig ?? DEFAULT_LAYOUT_CONFIG;

/** The view's table columns that name custom attributes: the extra columns of the members table. */
export const customColumns = (config: LayoutConfig) => config.table.columns.filter((key) => key.startsWith("custom."));

/**
 * Runs saves one at a time; a value handed in while one runs replaces any waiting value, so the
 * last change is the one stored and an older answer never overwrites a newer filter.
 */
export function latestSaver<T>(save: (value: T) => Promise<unknown>, onError: (error: unknown) => void) {
  let running = false;
  let waiting: { value: T } | null = null;
  const next = async (): Promise<void> => {
    if (running || !waiting) return;
    const { value } = waiting;
    waiting = null;
    running = true;
    try {
      await save(value);
    } catch (error) {
      onError(error);
    } finally {
      running = false;
    }
    await next();
  };
  return (value: T) => {
    waiting = { value };
    return next();
  };
}

/** The grouping in force: the board's in the board layout, the table's otherwise. */
export const activeGrouping = (view: ListView | undefined, config: LayoutConfig) =>
  layoutOf(view) === "board" ? (config.board.groupBy ?? null) : (config.table.groupBy ?? null);

/** The configuration with a column shown or hidden; null when showing it would pass the column limit. */
export function withColumn(config: LayoutConfig, key: string, shown: boolean): LayoutConfig | null {
  const rest = config.table.columns.filter((c) => c !== key);
  const columns = shown ? [...rest, key] : rest;
  if (columns.length > TABLE_COLUMN_LIMIT) return null;
  return { ...config, table: { ...config.table, columns } };
}

/** The configuration with the active layout's grouping set. */
export const withGrouping = (view: ListView | undefined, config: LayoutConfig, groupBy: GroupBy): LayoutConfig =>
  layoutOf(view) === "board"
    ? { ...config, board: { ...config.board, groupBy } }
    : { ...config, table: { ...config.table, groupBy } };

/**
 * The displayed view's layout while changes to it are on their way: each change shows at once
 * and is saved after the one before, whole, so a quick second change never loses the first.
 * When the last save is done the saved view takes over again; a failed one puts it back.
 */
export function layoutDraft(save: ((config: LayoutConfig) => Promise<unknown>) | null, onError: (e: unknown) => void) {
  let draft: LayoutConfig | null = null;
  let queued = 0;
  let chain: Promise<unknown> = Promise.resolve();
  const listeners = new Set<() => void>();
  const notify = () => listeners.forEach((l) => l());
  return {
    current: () => draft,
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    change(next: LayoutConfig) {
      draft = next;
      notify();
      // A view the user may not change keeps the layout on this page only.
      if (!save) return;
      queued++;
      chain = chain
        .then(() => save(next))
        .catch(onError)
        .finally(() => {
          if (--queued > 0) return;
          draft = null;
          notify();
        });
    },
  };
}
export type LayoutDraft = ReturnType<typeof layoutDraft>;
