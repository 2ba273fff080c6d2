import { z } from "zod";

// What a connection's syncs delivered, and the WhatsApp identities and messages received through
// the user's own connections.

const Count = z.number().int().min(0);

export const ObservationsInput = z.object({
  connectedAccountId: z.uuid(),
  limit: z.number().int().min(1).max(100).default(100),
});

export const ObservationRow = z.object({
  id: z.uuid(),
  sourceId: z.string(),
  supersededAt: z.date().nullable(),
  observedAt: z.date(),
  rawPayload: z.unknown(),
});
export type ObservationRow = z.infer<typeof ObservationRow>;

export const Observations = z.object({ total: Count, current: Count, rows: z.array(ObservationRow) });

export const GmailContactCreation = z.object({ hasGmail: z.boolean(), createFromInbound: z.boolean() });
export const GmailContactCreationInput = z.object({ createFromInbound: z.boolean() });

const Page = {
  limit: z.number().int().min(1).max(1000).default(50),
  offset: z.number().int().min(0).default(0),
};

export const UnmatchedListInput = z.object(Page).optional();

/** One identity without a person, in both shapes its readers use. */
export const UnmatchedIdentity = z.object({
  id: z.uuid(),
  sourceId: z.string(),
  messageCount: Count,
  rawPayload: z.object({
    jid: z.string(),
    phoneE164: z.string().nullable(),
    displayName: z.string().nullable(),
  }),
  counterpartName: z.string().nullable(),
  counterpartPhone: z.string().nullable(),
  counterpartJid: z.string(),
});
export type UnmatchedIdentity = z.infer<typeof UnmatchedIdentity>;

export const UnmatchedList = z.object({ total: Count, rows: z.array(UnmatchedIdentity) });

export const MessagesListInput = z.object({ connectedAccountId: z.uuid(), ...Page });

export const ConnectionMessage = z.object({
  id: z.uuid(),
  direction: z.enum(["inbound", "outbound"]),
  kind: z.string(),
  occurredAt: z.date(),
  text: z.string().nullable(),
  counterpartName: z.string().nullable(),
  counterpartPhone: z.string().nullable(),
  counterpartJid: z.string().nullable(),
  personId: z.uuid().nullable(),
  personName: z.string().nullable(),
});
export type ConnectionMessage = z.infer<typeof ConnectionMessage>;

export const MessagesList = z.object({ total: Count, rows: z.array(ConnectionMessage) });
