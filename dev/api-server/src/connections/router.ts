import {
  disconnectConnection,
  syncStatus,
  listConnections,
  refreshConnection,
  setConnectionSharing,
  startConnection,
  syncConnection,
} from "./connections";
import { connectionObservations, gmailContactCreation, setGmailContactCreation } from "./connection-details";
import { signedIn } from "../procedure";

export const connectionsRouter = {
  list: signedIn.connections.list.handler(({ context }) => listConnections(context.db, context)),
  start: signedIn.connections.start.handler(({ input, context }) =>
    startConnection(context.db, context.auth, context.googleStandin, context, context.headers, input),
  ),
  disconnect: signedIn.connections.disconnect.handler(({ input, context }) =>
    disconnectConnection(context.db, context, input.id),
  ),
  setSharing: signedIn.connections.setSharing.handler(({ input, context }) =>
    setConnectionSharing(context.db, context, input.id, input.autoShareContacts),
  ),
  sync: signedIn.connections.sync.handler(({ input, context }) => syncConnection(context.db, context, input.id)),
  refresh: signedIn.connections.refresh.handler(({ input, context }) =>
    refreshConnection(context.db, context, input.id),
  ),
  observations: signedIn.connections.observations.handler(({ input, context }) =>
    connectionObservations(context.db, context, input.connectedAccountId, input.limit),
  ),
  gmailContactCreation: signedIn.connections.gmailContactCreation.handler(({ context }) =>
    gmailContactCreation(context.db, context),
  ),
  setGmailContactCreation: signedIn.connections.setGmailContactCreation.handler(({ input, context }) =>
    setGmailContactCreation(context.db, context, input.createFromInbound),
  ),
  syncStatus: signedIn.connections.syncStatus.handler(({ context }) => syncStatus(context.db, context.userId)),
};
