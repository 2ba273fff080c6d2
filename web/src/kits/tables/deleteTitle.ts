import { formatCount, m } from "../../messages";

interface DeleteTexts {
  /** One record chosen but not on this page, so without a name. */
  one: () => string;
  many: (values: { count: string }) => string;
}

/** The title of the question before deleting: the name of a single record shown, else how many. */
export function deleteTitle<R extends { id: string }>(
  ids: readonly string[],
  rows: readonly R[],
  nameOf: (row: R) => string,
  texts: DeleteTexts,
  count: (n: number) => string = formatCount,
): string {
  if (ids.length === 1) {
    const row = rows.find((r) => r.id === ids[0]);
    const name = row && nameOf(row);
    return name ? m.confirm_delete_named_title({ name }) : texts.one();
  }
  return texts.many({ count: count(ids.length) });
}
