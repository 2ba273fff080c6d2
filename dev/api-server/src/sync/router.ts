import * as linkedinSync from "../linkedin/linkedin-sync";
import { signedIn } from "../procedure";

export const syncRouter = {
  lease: signedIn.sync.lease.handler(({ input, context }) => linkedinSync.lease(context.db, context.userId, input)),
  complete: signedIn.sync.complete.handler(({ input, context }) =>
    linkedinSync.complete(context.db, context.userId, input),
  ),
  pause: signedIn.sync.pause.handler(({ input, context }) => linkedinSync.pause(context.db, context.userId, input)),
};
