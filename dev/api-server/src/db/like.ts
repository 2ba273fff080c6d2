import { composed } from "./text-form";
import { refusal } from "../refusal";

/** Longest search text a procedure takes (SQLite refuses LIKE patterns beyond 50,000 bytes). */
export const MAX_SEARCH_LENGTH = 500;

/** The user's search text in composed form without surrounding blanks; refused when too long. */
export function searchText(text: string): string {
  const trimmed = composed(text).trim();
  if (trimmed.length > MAX_SEARCH_LENGTH) {
    throw refusal("search_too_long", { max: MAX_SEARCH_LENGTH });
  }
  return trimmed;
}

const escaped = (text: string) => searchText(text).replace(/[\\%_]/g, (c) => `\\${c}`);

/** A LIKE pattern (with ESCAPE '\') matching texts that contain `text`. */
export const likePattern = (text: string) => `%${escaped(text)}%`;

/** A LIKE pattern (with ESCAPE '\') matching texts that start with `text`. */
export const likePrefix = (text: string) => `${escaped(text)}%`;
