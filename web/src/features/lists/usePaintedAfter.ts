import { useEffect, useState } from "react";

/**
 * Whether `ready` has held and a frame has been painted since: what is asked for only then stays
 * out of the work between the answer it waits for and that answer's paint. True from then on.
 */
export function usePaintedAfter(ready: boolean): boolean {
  const [painted, setPainted] = useState(false);
  useEffect(() => {
    if (!ready || painted) return;
    // Animation-frame callbacks run just before the frame's paint; a task posted from one, after it.
    let task = 0;
    const frame = requestAnimationFrame(() => {
      task = window.setTimeout(() => setPainted(true));
    });
    return () => {
      cancelAnimationFrame(frame);
      window.clearTimeout(task);
    };
  }, [ready, painted]);
  return painted;
}
