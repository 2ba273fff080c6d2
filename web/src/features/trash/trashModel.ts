import type { TrashEntry } from "@pylo/contract";

/** The display name, else the source's identifier without the attendee prefix. */
export function shownName(entry: TrashEntry): string {
  return entry.displayName ?? entry.sourceId.replace(/^attendee:/, "");
}
