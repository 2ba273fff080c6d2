import { DEFAULT_LAYOUT_CONFIG, type LayoutConfig, type ListView } from "@pylo/contract";

// Which saved view a list shows, and what it shows of it.

/** The chosen view, else the first one; none while the list has no view. */
export function displayedView(views: readonly ListView[] | undefined, chosenId: string | null): ListView | undefined {
  return views?.find((v) => v.id === chosenId) ?? views?.[0];
}

export const layoutOf = (view: ListView | undefined) => view?.defaultLayout ?? "table";
export const configOf = (view: ListView | undefined): LayoutConfig => view?.layoutConfig ?? DEFAULT_LAYOUT_CONFIG;

/** The view's table columns that name custom attributes: the extra columns of the members table. */
export const customColumns = (view: ListView | undefined) =>
  configOf(view).table.columns.filter((key) => key.startsWith("custom."));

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
