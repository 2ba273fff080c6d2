import { useCanGoBack, useRouter, type NavigateOptions } from "@tanstack/react-router";
import { useCallback } from "react";

/**
 * One step back in the history when this page was reached from another one in the client,
 * else (a page opened directly) the fallback route.
 */
export function useBack(fallback: NonNullable<NavigateOptions["to"]>): () => void {
  const router = useRouter();
  const canGoBack = useCanGoBack();
  return useCallback(() => {
    if (canGoBack) router.history.back();
    else void router.navigate({ to: fallback });
  }, [canGoBack, router, fallback]);
}
