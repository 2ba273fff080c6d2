import { z } from "zod";
import { ConnectedAccount, ConnectedAccountStatus } from "./schemas";

// Connected accounts as the connected-accounts page reads them, and the live WhatsApp connection.

export const ConnectedAccountEntry = ConnectedAccount.extend({
  /** When the last full sync finished; missing before the first one. */
  lastFullSyncAt: z.date().optional(),
});
export type ConnectedAccountEntry = z.infer<typeof ConnectedAccountEntry>;

export const ConnectionIdInput = z.object({ id: z.uuid() });

export const ConnectionStartResult = z.object({ url: z.url() });

export const ConnectionSetSharingInput = z.object({
  id: z.uuid(),
  autoShareContacts: z.boolean(),
});

export const ConnectionSharingResult = z.object({
  shared: z.number().int().min(0),
  revoked: z.number().int().min(0),
});

export const ConnectionRefreshResult = z.object({ ok: z.boolean() });

export const WhatsAppConnection = z.object({
  id: z.uuid(),
  status: ConnectedAccountStatus,
  externalAccountId: z.string().nullable(),
  settings: z.object({
    deviceName: z.string().optional(),
    // Kept as text: the panel treats an unreadable time as "not online".
    lastSeenAt: z.string().optional(),
  }),
});
export type WhatsAppConnection = z.infer<typeof WhatsAppConnection>;

export const WhatsAppLiveConnection = z.object({
  agentToken: z.string().min(1),
  connectedAccountId: z.uuid(),
});

export const SyncStatusRow = z.object({
  connectedAccountId: z.uuid(),
  resource: z.string(),
  email: z.string().optional(),
  processed: z.number().int().min(0),
  total: z.number().int().min(0).optional(),
  // `until` stays ISO text: the dock parses it and shows a fallback when it is not a date.
  blocked: z.object({ reason: z.string(), until: z.string().optional() }).optional(),
});
export type SyncStatusRow = z.infer<typeof SyncStatusRow>;
