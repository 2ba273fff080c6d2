import { oc } from "@orpc/contract";
import { z } from "zod";
import { NoInput } from "./common";
import { WhatsAppConnection, WhatsAppLiveConnection } from "../connections";
import { ChatImportInput, ChatImportResult } from "../person-activity";
import { UnmatchedAssignInput, WhatsAppCreateLiveInput, WhatsAppDisconnectInput } from "../schemas";
import { MessagesList, MessagesListInput, UnmatchedList, UnmatchedListInput } from "../whatsapp-store";

export const whatsappProcedures = {
  connectionStatus: oc.input(NoInput).output(z.array(WhatsAppConnection)),
  createLive: oc.input(WhatsAppCreateLiveInput).output(WhatsAppLiveConnection),
  disconnect: oc.input(WhatsAppDisconnectInput).output(z.object({})),
  listUnmatched: oc.input(UnmatchedListInput).output(UnmatchedList),
  listMessages: oc.input(MessagesListInput).output(MessagesList),
  assignUnmatched: oc.input(UnmatchedAssignInput).output(z.object({})),
  importChatExport: oc.input(ChatImportInput).output(ChatImportResult),
};
