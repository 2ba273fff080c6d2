import type { z } from "zod";

export type FieldErrors<K extends string> = Partial<Record<K, string>>;

/**
 * The first problem reported for each field, in the current language. The schemas hold one
 * German text per field; the pages show the message of the same meaning.
 */
export function firstFieldErrors<K extends string>(
  issues: readonly z.core.$ZodIssue[],
  messages: Record<K, () => string>,
): FieldErrors<K> {
  const errors: FieldErrors<K> = {};
  for (const issue of issues) {
    const field = issue.path[0] as K;
    if (field in messages && errors[field] === undefined) errors[field] = messages[field]();
  }
  return errors;
}

export function formText(form: HTMLFormElement, name: string): string {
  const value = new FormData(form).get(name);
  return typeof value === "string" ? value : "";
}
