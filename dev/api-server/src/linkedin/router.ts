import * as linkedinConnection from "./linkedin-connection";
import * as personActivity from "../people/person-activity";
import { signedIn } from "../procedure";

export const linkedinRouter = {
  connectionStatus: signedIn.linkedin.connectionStatus.handler(({ context }) =>
    linkedinConnection.connectionStatus(context.db, context.userId),
  ),
  progress: signedIn.linkedin.progress.handler(({ context }) =>
    linkedinConnection.progress(context.db, context.userId),
  ),
  createLive: signedIn.linkedin.createLive.handler(({ input, context }) =>
    linkedinConnection.createLive(context.db, context.userId, input),
  ),
  updateSettings: signedIn.linkedin.updateSettings.handler(({ input, context }) =>
    linkedinConnection.updateSettings(context.db, context.userId, input.id, input.settings),
  ),
  resync: signedIn.linkedin.resync.handler(({ context }) => linkedinConnection.resync(context.db, context.userId)),
  disconnect: signedIn.linkedin.disconnect.handler(({ input, context }) =>
    linkedinConnection.disconnect(context.db, context.userId, input.id, input.deleteStaging),
  ),
  setPersonLink: signedIn.linkedin.setPersonLink.handler(({ input, context }) =>
    personActivity.setPersonLink(context.db, context, input.personId, input.url),
  ),
  enrichPerson: signedIn.linkedin.enrichPerson.handler(({ input, context }) =>
    personActivity.enrichPerson(context.db, context, input.personId),
  ),
};
