// The one rule for two selected rows of a bulk bar (people, companies): link them as one within
// the team, merge them, or ask for exactly two.

export interface PairRow {
  id: string;
  /** Only in the team view: "team" for a record of the team, "both" for the user's own one. */
  origin?: "team" | "both";
}

export type PairAction<R> =
  | { kind: "none" }
  | { kind: "pickTwo" }
  | { kind: "link"; pair: [R, R] }
  /** `keep`: the rows that may stay, each because the other may be merged away into it. */
  | { kind: "merge"; pair: [R, R]; keep: R[] };

export interface MergeRules<R> {
  /** The row may be the one that stays (default: any). */
  keep?: (row: R) => boolean;
  /** The row may be given up into the other (default: any). */
  drop?: (row: R) => boolean;
}

/**
 * Link or merge is offered for exactly two selected records that are both among the rows shown (in
 * row order): in the team view a pair with a record of the team is linked; any other pair is merged
 * when one of them may stay while the other is given up. More than two selected, or two of which
 * only one is shown, ask for two.
 */
export function pairAction<R extends PairRow>(
  selected: ReadonlySet<string>,
  rows: readonly R[],
  teamView: boolean,
  rules: MergeRules<R> = {},
): PairAction<R> {
  const shown = rows.filter((r) => selected.has(r.id));
  if (selected.size === 2 && shown.length === 2) {
    const pair = shown as [R, R];
    if (teamView && pair.some((r) => r.origin === "team")) return { kind: "link", pair };
    const mayKeep = rules.keep ?? (() => true);
    const mayDrop = rules.drop ?? (() => true);
    const keep = pair.filter((r) => mayKeep(r) && mayDrop(pair.find((o) => o !== r)!));
    return keep.length > 0 ? { kind: "merge", pair, keep } : { kind: "none" };
  }
  // Two on another page and none here: nothing to say about merging.
  if (selected.size > 2 || (selected.size === 2 && shown.length === 1)) return { kind: "pickTwo" };
  return { kind: "none" };
}
