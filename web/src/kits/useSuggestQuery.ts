import { keepPreviousData, useQuery, type QueryKey, type UseQueryOptions } from "@tanstack/react-query";
import { useDebounced } from "./useDebounced";

/** The generated query options of a procedure that suggests, for one settled text. */
export type SuggestQuery<T> = UseQueryOptions<T, Error, T, QueryKey>;

interface Options<T> {
  /** Whether suggestions are wanted at all: a menu open, an add box shown. */
  enabled: boolean;
  delayMs: number;
  /** Shorter texts ask nothing. */
  minLength?: number;
  query: (typed: string) => SuggestQuery<readonly T[]>;
}

/**
 * Suggestions for what the user types, read through the query cache once the text has stayed the
 * same for `delayMs`: a text too short has none at once, earlier suggestions stay until the new
 * ones arrive, and a failed look-up suggests nothing.
 */
export function useSuggestQuery<T>(text: string, { enabled, delayMs, minLength = 1, query }: Options<T>) {
  const typed = text.trim();
  const active = enabled && typed.length >= minLength;
  const settled = useDebounced(active ? typed : "", delayMs);
  const answer = useQuery({
    ...query(settled),
    enabled: active && settled.length >= minLength,
    placeholderData: keepPreviousData,
    retry: false,
  });
  const answered = settled === typed && answer.status !== "pending" && !answer.isPlaceholderData;
  return {
    results: active ? (answer.data ?? []) : [],
    loading: active && !answered,
  };
}
