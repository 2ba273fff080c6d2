import { m } from "../messages";
import type { PlatformFetch } from "../platform";

/** A request that got no answer at all; its message is the client's own, in the user's language. */
export class ApiUnreachableError extends Error {
  override name = "ApiUnreachableError";
}

const isAbort = (error: unknown) => error instanceof DOMException && error.name === "AbortError";

/** The platform's fetch whose network failures reject with `ApiUnreachableError` (aborts stay aborts). */
export function reachableFetch(fetch: PlatformFetch): PlatformFetch {
  return async (input, init) => {
    try {
      return await fetch(input, init);
    } catch (error) {
      if (isAbort(error)) throw error;
      throw new ApiUnreachableError(m.api_unreachable(), { cause: error });
    }
  };
}
