import { z } from "zod";
import { ChatExportImportInput, PersonCreateInput } from "./schemas";

// The activity side of a person's profile (conversation, colleagues who met them, the LinkedIn
// link and its enrichment, chat imports) and the creation of a person by hand.

// ---------------------------------------------------------------- LinkedIn address

/** LinkedIn's site, without "www."; the desktop build's LinkedIn window uses the same domain. */
export const LINKEDIN_DOMAIN = "linkedin.com";

// https only; LinkedIn's domain or a subdomain right after the scheme (so no user info, no port,
// no look-alike host); a path naming a profile. Backslashes and blanks, which browsers read in
// their own ways, and control characters are not admitted anywhere.
const PROFILE_URL = new RegExp(
  String.raw`^https://(?:[a-z0-9-]+\.)*${LINKEDIN_DOMAIN.replaceAll(".", "\\.")}/in/[^/?#\s\\\x00-\x1f]+(?:[/?#][^\s\\\x00-\x1f]*)?$`,
  "i",
);

/** A LinkedIn profile address that is safe to store and to open. */
export function isLinkedInProfileUrl(text: string): boolean {
  return PROFILE_URL.test(text);
}

export const LINKEDIN_URL_MESSAGE = "Bitte gib eine LinkedIn-Profiladresse ein, die mit https:// beginnt.";

export const LinkedInProfileUrl = z
  .string()
  .trim()
  .max(500)
  .refine(isLinkedInProfileUrl, { error: LINKEDIN_URL_MESSAGE });

export const SetPersonLinkInput = z.object({ personId: z.uuid(), url: LinkedInProfileUrl.nullable() });
export const EnrichPersonInput = z.object({ personId: z.uuid() });
export const EnrichPersonResult = z.object({ notConnected: z.boolean() });

// ---------------------------------------------------------------- conversation and team

/** Lists that grow by pages ask again from 0 with a larger limit, so the limit reaches far beyond a page. */
export const CONVERSATION_MAX_LIMIT = 5000;

export const ConversationInput = z.object({
  personId: z.uuid(),
  limit: z.number().int().min(1).max(CONVERSATION_MAX_LIMIT).default(50),
  offset: z.number().int().min(0).default(0),
});

export const ConversationRow = z.object({
  id: z.uuid(),
  kind: z.string(),
  /** None for meetings and calls without a side. */
  direction: z.enum(["inbound", "outbound"]).nullable(),
  occurredAt: z.date(),
  subject: z.string().nullable(),
  text: z.string().nullable(),
  messageKind: z.string().nullable(),
});
export type ConversationRow = z.infer<typeof ConversationRow>;

/** Newest first. */
export const Conversation = z.object({ total: z.number().int().min(0), rows: z.array(ConversationRow) });
export type Conversation = z.infer<typeof Conversation>;

export const TeamRelationsInput = z.object({ personId: z.uuid() });

export const TeamRelation = z.object({
  userId: z.string(),
  name: z.string().nullable(),
  email: z.string().nullable(),
  isMe: z.boolean(),
  meetingsAll: z.number().int().min(0),
  meetings90: z.number().int().min(0),
  lastInteractionAt: z.date().nullable(),
});
export type TeamRelation = z.infer<typeof TeamRelation>;

// ---------------------------------------------------------------- chat export

export const CHAT_EXPORT_MAX_CHARS = 5_000_000;

/** The API server's limit for one RPC body. */
export const RPC_BODY_LIMIT_BYTES = 16 * 1024 * 1024;

// Room for the name, the envelope and the rest of the request.
const CHAT_EXPORT_MAX_BODY_BYTES = RPC_BODY_LIMIT_BYTES - 64 * 1024;

/** Bytes of the text as a JSON string in UTF-8, the way it travels in the request body. */
export function jsonUtf8Length(text: string): number {
  let bytes = 2;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 0x22 || c === 0x5c) bytes += 2;
    else if (c < 0x20) bytes += c === 0x08 || c === 0x09 || c === 0x0a || c === 0x0c || c === 0x0d ? 2 : 6;
    else if (c < 0x80) bytes += 1;
    else if (c < 0x800) bytes += 2;
    else if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.length) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) {
        bytes += 4;
        i++;
      } else bytes += 6;
    } else if (c >= 0xd800 && c <= 0xdfff) bytes += 6;
    else bytes += 3;
  }
  return bytes;
}

/** Whether a chat export may be sent: within the character limit, and its request within the body limit. */
export function chatExportFits(text: string): boolean {
  return text.length <= CHAT_EXPORT_MAX_CHARS && jsonUtf8Length(text) <= CHAT_EXPORT_MAX_BODY_BYTES;
}

const isTimeZone = (zone: string) => {
  try {
    new Intl.DateTimeFormat("en-US", { timeZone: zone });
    return true;
  } catch {
    return false;
  }
};

/**
 * An export's times are the phone's wall-clock times without a zone; the client names its zone
 * so that they become the right instants. Without one they are read as UTC.
 */
export const ChatImportInput = ChatExportImportInput.extend({
  timeZone: z.string().max(100).refine(isTimeZone).optional(),
});
export type ChatImportInput = z.infer<typeof ChatImportInput>;

export const ChatImportResult = z.object({ created: z.number().int().min(0) });

// ---------------------------------------------------------------- add contact

export const PersonCreateResult = z.object({
  id: z.uuid(),
  displayName: z.string(),
  /** An existing person was found by the address or number. */
  matched: z.boolean(),
  /** That person was added to the user's own network by this call. */
  claimed: z.boolean(),
});
export type PersonCreateResult = z.infer<typeof PersonCreateResult>;

/** The e-mail rule of the create input, for forms that check before sending. */
export const isValidContactEmail = (email: string) => PersonCreateInput.shape.email.safeParse(email).success;
