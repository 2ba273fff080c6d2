import { ORPCError } from "@orpc/client";

// The workspace stored on this device may be a team the user has left elsewhere (another device,
// another window). The server then refuses every call for it, and with the calls the list of the
// user's workspaces: nothing on screen would let the user choose another. So a refused call while
// a workspace is stored asks whether it is still one of the user's; if not, the client forgets it,
// works on in the personal workspace and says why.

export interface StoredWorkspace {
  get(): string | null;
  remove(): void;
}

export interface WorkspaceFallbackOptions {
  stored: StoredWorkspace;
  /** The ids of the user's accounts, asked without a workspace. */
  accountIds: () => Promise<string[]>;
  /** Called once when the stored workspace was dropped. */
  onFallback: () => void;
}

type Interceptor = <T>(options: { next: () => Promise<T> }) => Promise<T>;

/** A link interceptor that repeats a refused call without a workspace the user is no longer in. */
export function workspaceFallback({ stored, accountIds, onFallback }: WorkspaceFallbackOptions): Interceptor {
  // One question for all the calls refused at once (a screen starts several).
  let asked: { id: string; gone: Promise<boolean> } | undefined;
  const gone = (id: string) => {
    if (asked?.id !== id) {
      const answer = accountIds().then(
        (ids) => {
          if (ids.includes(id)) return false;
          if (stored.get() === id) {
            stored.remove();
            onFallback();
          }
          return true;
        },
        () => false,
      );
      asked = { id, gone: answer };
    }
    return asked.gone;
  };

  return async ({ next }) => {
    // Read before the call, as its headers are: only a call sent with the workspace is repeated.
    const sentWith = stored.get();
    try {
      return await next();
    } catch (error) {
      if (!sentWith || !(error instanceof ORPCError) || error.status !== 403 || !(await gone(sentWith))) throw error;
      // The headers are read again for the repeated call: it goes without the workspace.
      return next();
    }
  };
}

const listeners = new Set<() => void>();
let untold = false;

/** Tells the listeners that the stored workspace was dropped, or the first one to come. */
export function tellWorkspaceFallback(): void {
  if (listeners.size === 0) untold = true;
  for (const listener of listeners) listener();
}

/** Listens for the stored workspace being dropped; hears at once of a drop nobody heard yet. */
export function onWorkspaceFallback(listener: () => void): () => void {
  listeners.add(listener);
  if (untold) {
    untold = false;
    listener();
  }
  return () => listeners.delete(listener);
}
