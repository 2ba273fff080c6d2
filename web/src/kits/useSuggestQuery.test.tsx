import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useSuggestQuery } from "./useSuggestQuery";

// The one "suggest as you type" hook, on a fake clock with a look-up standing in for the server.

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const DELAY = 200;

function setup(lookup: (q: string) => Promise<string[]>, minLength = 1) {
  const client = new QueryClient();
  const wrapper = ({ children }: { children: ReactNode }) => (
    <QueryClientProvider client={client}>{children}</QueryClientProvider>
  );
  return renderHook(
    ({ text, enabled }: { text: string; enabled: boolean }) =>
      useSuggestQuery(text, {
        enabled,
        delayMs: DELAY,
        minLength,
        query: (q) => ({ queryKey: ["suggest", q], queryFn: () => lookup(q) }),
      }),
    { wrapper, initialProps: { text: "", enabled: true } },
  );
}

// Past the delay, then the task in which the cache hands the answer over.
const pass = async (ms: number) => {
  await act(() => vi.advanceTimersByTimeAsync(ms));
  await act(() => vi.advanceTimersByTimeAsync(0));
};

describe("useSuggestQuery", () => {
  it("asks once the text has stayed the same for the delay, for the trimmed text only", async () => {
    const lookup = vi.fn(async (q: string) => [`${q}-1`]);
    const { result, rerender } = setup(lookup);
    rerender({ text: "a", enabled: true });
    await pass(DELAY - 1);
    rerender({ text: " ab ", enabled: true });
    await pass(DELAY - 1);
    expect(lookup).not.toHaveBeenCalled();
    expect(result.current).toEqual({ results: [], loading: true });
    await pass(1);
    expect(lookup.mock.calls).toEqual([["ab"]]);
    expect(result.current).toEqual({ results: ["ab-1"], loading: false });
  });

  it("keeps the earlier suggestions while the next text waits, and marks them as not yet current", async () => {
    const { result, rerender } = setup(async (q) => [`${q}-1`]);
    rerender({ text: "ab", enabled: true });
    await pass(DELAY);
    rerender({ text: "abc", enabled: true });
    expect(result.current).toEqual({ results: ["ab-1"], loading: true });
    await pass(DELAY);
    expect(result.current).toEqual({ results: ["abc-1"], loading: false });
  });

  it.each([
    ["a text shorter than asked for", { text: "a", enabled: true }],
    ["a text of spaces", { text: "   ", enabled: true }],
    ["suggestions not wanted (menu closed)", { text: "abc", enabled: false }],
  ])("has nothing at once and asks nothing for %s", async (_, props) => {
    const lookup = vi.fn(async (q: string) => [`${q}-1`]);
    const { result, rerender } = setup(lookup, 2);
    rerender({ text: "ab", enabled: true });
    await pass(DELAY);
    lookup.mockClear();
    rerender(props);
    expect(result.current).toEqual({ results: [], loading: false });
    await pass(DELAY * 10);
    expect(lookup).not.toHaveBeenCalled();
  });

  it("suggests nothing when the look-up fails, without asking again", async () => {
    const lookup = vi.fn(async () => Promise.reject(new Error("offline")));
    const { result, rerender } = setup(lookup);
    rerender({ text: "ab", enabled: true });
    await pass(DELAY);
    await pass(60_000);
    expect(result.current).toEqual({ results: [], loading: false });
    expect(lookup).toHaveBeenCalledTimes(1);
  });
});
