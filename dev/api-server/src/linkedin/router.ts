import * as linkedinSync from "./linkedin-sync";
import * as personActivity from "../people/person-activity";
import { signedIn } from "../procedure";

export const linkedinRouter = {
  connectionStatus: signedIn.linkedin.connectionStatus.handler(({ context }) =>
    linkedinSync.connectionStatus(context.db, context.userId),
  ),
  progress: signedIn.linkedin.progress.handler(({ context }) => linkedinSync.progress(context.db, context.userId)),
  createLive: signedIn.linkedin.createLive.handler(({ input, context }) =>
    linkedinSync.createLive(context.db, context.userId, input),
  ),
  updateSettings: signedIn.linkedin.updateSettings.handler(({ input, context }) =>
    linkedinSync.updateSettings(context.db, context.userId, input.id, input.settings),
  ),
  resync: signedIn.linkedin.resync.handler(({ context }) => linkedinSync.resync(context.db, context.userId)),
  disconnect: signedIn.linkedin.disconnect.handler(({ input, context }) =>
    linkedinSync.disconnect(context.db, context.userId, input.id, input.deleteStaging),
  ),
  setPersonLink: signedIn.linkedin.setPersonLink.handler(({ input, context }) =>
    personActivity.setPersonLink(context.db, context, input.personId, input.url),
  ),
  enrichPerson: signedIn.linkedin.enrichPerson.handler(({ input, context }) =>
    personActivity.enrichPerson(context.db, context, input.personId),
  ),
};
