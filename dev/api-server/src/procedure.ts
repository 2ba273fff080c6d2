import { implement } from "@orpc/server";
import { contract } from "@pylo/contract";
import { withMemberships } from "./access/scope";
import { requestSession, type Auth } from "./http/auth";
import type { Db } from "./db/db";
import type { Reads } from "./reads/read-pool";
import type { Writes } from "./writes/write-thread";
import type { GoogleStandin } from "./connections/google-standin";
import { refusal } from "./refusal";

export interface RequestContext {
  db: Db;
  auth: Auth;
  /** The heavy reads, served off the main thread. */
  reads: Reads;
  /** The long writes, run off the main thread. */
  writes: Writes;
  headers: Headers;
  /** The local Google consent stand-in; none when real Google credentials are configured. */
  googleStandin?: GoogleStandin;
}

export const base = implement(contract).$context<RequestContext>();

/** Every procedure but the auth server's own: the session's user and their accounts. */
export const signedIn = base
  .use(async ({ context, next }) => {
    const session = await requestSession(context.auth, context.db, context.headers);
    if (!session) throw refusal("sign_in");
    return next({ context: { userId: session.user.id } });
  })
  .use(withMemberships)
  // A long write holds the file's write lock; a procedure waits for it here rather than blocking
  // the main thread on the lock once it writes.
  .use(async ({ context, next }) => {
    await context.writes.idle();
    return next();
  });
