import { createLiveWhatsApp, disconnectWhatsApp, whatsappConnectionStatus } from "./whatsapp";
import { assignUnmatched, listMessages, listUnmatched } from "./whatsapp-store";
import { plainWho } from "../access";
import { signedIn } from "../procedure";

export const whatsappRouter = {
  connectionStatus: signedIn.whatsapp.connectionStatus.handler(({ context }) =>
    whatsappConnectionStatus(context.db, context),
  ),
  createLive: signedIn.whatsapp.createLive.handler(({ input, context }) =>
    createLiveWhatsApp(context.db, context, input),
  ),
  disconnect: signedIn.whatsapp.disconnect.handler(({ input, context }) =>
    disconnectWhatsApp(context.db, context, input),
  ),
  listUnmatched: signedIn.whatsapp.listUnmatched.handler(({ input, context }) =>
    listUnmatched(context.db, context, input?.limit ?? 50, input?.offset ?? 0),
  ),
  listMessages: signedIn.whatsapp.listMessages.handler(({ input, context }) =>
    listMessages(context.db, context, input.connectedAccountId, input.limit, input.offset),
  ),
  assignUnmatched: signedIn.whatsapp.assignUnmatched.handler(({ input, context }) =>
    assignUnmatched(context.db, context, input.externalIdentityId, input.personId),
  ),
  importChatExport: signedIn.whatsapp.importChatExport.handler(({ input, context }) =>
    context.writes.run("importChatExport", plainWho(context), input),
  ),
};
