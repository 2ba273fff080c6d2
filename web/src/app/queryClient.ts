import { MutationCache, QueryCache, QueryClient } from "@tanstack/react-query";

/** The HTTP status of a failed call, when an answer came. */
function statusOf(error: unknown): number | undefined {
  const status = error && typeof error === "object" ? (error as { status?: unknown }).status : undefined;
  return typeof status === "number" ? status : undefined;
}

/** Only calls that got no answer or a server fault are tried again: a 4xx answer stays the answer. */
export function shouldRetry(failureCount: number, error: unknown): boolean {
  const status = statusOf(error);
  return failureCount < 1 && !(status !== undefined && status >= 400 && status < 500);
}

/** A cache whose every 401 answer reports that the session has ended. */
export function createQueryClient(onUnauthorized: () => void): QueryClient {
  const onError = (error: unknown) => {
    if (statusOf(error) === 401) onUnauthorized();
  };
  return new QueryClient({
    queryCache: new QueryCache({ onError }),
    mutationCache: new MutationCache({ onError }),
    defaultOptions: {
      queries: { staleTime: 30_000, retry: shouldRetry },
    },
  });
}
