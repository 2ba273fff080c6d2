import { renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { useShownOffset } from "./usePageTurn";

describe("useShownOffset", () => {
  it("tells the offset of the rows on screen: the old one while the next page loads", () => {
    const { result, rerender } = renderHook(({ offset, pending }) => useShownOffset(offset, pending), {
      initialProps: { offset: 0, pending: false },
    });
    expect(result.current).toBe(0);
    rerender({ offset: 50, pending: true });
    expect(result.current).toBe(0);
    rerender({ offset: 50, pending: false });
    expect(result.current).toBe(50);
    // Back to a page already in the cache: no wait, the new offset at once.
    rerender({ offset: 0, pending: false });
    expect(result.current).toBe(0);
  });
});
