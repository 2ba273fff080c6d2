import { oc } from "@orpc/contract";
import { z } from "zod";
import { NoInput } from "./common";
import {
  ConnectedAccountEntry,
  ConnectionIdInput,
  ConnectionRefreshResult,
  ConnectionSetSharingInput,
  ConnectionSharingResult,
  ConnectionStartResult,
} from "../connections";
import { SyncStatusRow } from "../connections";
import { ConnectionStartInput } from "../schemas";
import { GmailContactCreation, GmailContactCreationInput, Observations, ObservationsInput } from "../whatsapp-store";

export const connectionsProcedures = {
  syncStatus: oc.input(NoInput).output(z.array(SyncStatusRow)),
  list: oc.input(NoInput).output(z.array(ConnectedAccountEntry)),
  start: oc.input(ConnectionStartInput).output(ConnectionStartResult),
  disconnect: oc.input(ConnectionIdInput).output(z.object({})),
  setSharing: oc.input(ConnectionSetSharingInput).output(ConnectionSharingResult),
  sync: oc.input(ConnectionIdInput).output(z.object({})),
  refresh: oc.input(ConnectionIdInput).output(ConnectionRefreshResult),
  observations: oc.input(ObservationsInput).output(Observations),
  gmailContactCreation: oc.input(NoInput).output(GmailContactCreation),
  setGmailContactCreation: oc.input(GmailContactCreationInput).output(z.object({})),
};
