import { useLayoutEffect, useRef, useState, type RefObject } from "react";

/**
 * The offset of the rows on screen. While another page loads the screen keeps the rows it has
 * (`pending`), so the pager must keep telling their range, not the one asked for.
 */
export function useShownOffset(requested: number, pending: boolean): number {
  const [shown, setShown] = useState(requested);
  if (!pending && shown !== requested) setShown(requested);
  return pending ? shown : requested;
}

/** Once the rows of another page are painted, a table scrolled past its top shows it from the top. */
export function useTopOnPageTurn(table: RefObject<HTMLElement | null>, shownOffset: number): void {
  const first = useRef(true);
  useLayoutEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    const element = table.current;
    if (element && element.getBoundingClientRect().top < 0) element.scrollIntoView({ block: "start" });
  }, [table, shownOffset]);
}
