import type { z } from "zod";
import { isLinkedInProfileUrl, type Conversation, type ConversationInput, type TeamRelation } from "@pylo/contract";
import type { Db } from "../db/db";
import { requestProfileEnrichment } from "../linkedin/linkedin-sync";
import { interactionContent, personAccess, type Who } from "../access";
import { countingUsers } from "./person-profile";
import { refusal } from "../refusal";

const DAY = 86_400_000;

// ---------------------------------------------------------------- conversation

/**
 * The user's own interactions with the person, newest first. Messages stay with the mailbox
 * they came from, so a colleague's e-mails never show here; live WhatsApp messages keep their
 * text in the message store.
 */
export function conversation(db: Db, who: Who, input: z.infer<typeof ConversationInput>): Conversation {
  if (personAccess(db, who, input.personId, "read").level !== "full") {
    throw refusal("person_activity_forbidden");
  }
  const total = (
    db
      .prepare("SELECT count(*) AS n FROM interaction WHERE person_id = ? AND user_id = ?")
      .get(input.personId, who.userId) as { n: number }
  ).n;
  const rows = db
    .prepare(
      `SELECT i.id, i.user_id, i.kind, i.direction, i.occurred_at, i.subject, coalesce(i.body, wm.text) AS text,
         coalesce(i.message_kind, wm.kind) AS message_kind
       FROM interaction i LEFT JOIN whatsapp_message wm ON wm.id = i.id
       WHERE i.person_id = ? AND i.user_id = ?
       ORDER BY i.occurred_at DESC, i.rowid DESC LIMIT ? OFFSET ?`,
    )
    .all(input.personId, who.userId, input.limit, input.offset) as {
    id: string;
    user_id: string;
    kind: string;
    direction: "inbound" | "outbound" | null;
    occurred_at: number;
    subject: string | null;
    text: string | null;
    message_kind: string | null;
  }[];
  return {
    total,
    rows: rows.map((r) => ({
      id: r.id,
      kind: r.kind,
      direction: r.direction,
      occurredAt: new Date(r.occurred_at),
      subject: interactionContent(who, r.user_id, r.subject),
      text: interactionContent(who, r.user_id, r.text),
      messageKind: r.message_kind,
    })),
  };
}

// ---------------------------------------------------------------- team relations

/**
 * Who among the people that count on the profile (the user and the members of their teams that
 * see the card) has met the person, over the card and the cards linked to it in those teams.
 */
export function teamRelations(db: Db, who: Who, personId: string): TeamRelation[] {
  personAccess(db, who, personId, "read");
  const params = {
    personId,
    users: JSON.stringify(countingUsers(db, who, personId)),
    teams: JSON.stringify(who.memberships.filter((m) => m.kind === "team").map((m) => m.accountId)),
    me: who.userId,
    since: Date.now() - 90 * DAY,
  };
  const rows = db
    .prepare(
      `WITH cards AS (
         SELECT @personId AS id
         UNION SELECT l.person_id FROM person_link l
           WHERE l.account_id IN (SELECT value FROM json_each(@teams))
             AND l.primary_person_id IN (SELECT primary_person_id FROM person_link
               WHERE person_id = @personId AND account_id IN (SELECT value FROM json_each(@teams)))
       )
       SELECT i.user_id, u.name, u.email, count(*) AS total, sum(i.occurred_at >= @since) AS recent,
         max(i.occurred_at) AS last_at
       FROM interaction i LEFT JOIN auth_user u ON u.id = i.user_id
       WHERE i.person_id IN (SELECT id FROM cards) AND i.user_id IN (SELECT value FROM json_each(@users))
       GROUP BY i.user_id
       ORDER BY i.user_id = @me DESC, total DESC, u.name`,
    )
    .all(params) as {
    user_id: string;
    name: string | null;
    email: string | null;
    total: number;
    recent: number;
    last_at: number;
  }[];
  return rows.map((r) => ({
    userId: r.user_id,
    name: r.name,
    email: r.email,
    isMe: r.user_id === who.userId,
    meetingsAll: r.total,
    meetings90: r.recent,
    lastInteractionAt: new Date(r.last_at),
  }));
}

// ---------------------------------------------------------------- LinkedIn

/** Stores or (with null) removes the person's LinkedIn address; the input schema admits profile addresses only. */
export function setPersonLink(db: Db, who: Who, personId: string, url: string | null): Record<string, never> {
  personAccess(db, who, personId, "change");
  db.prepare("UPDATE person SET linkedin_url = ?, updated_at = ? WHERE id = ?").run(url || null, Date.now(), personId);
  return {};
}

export function enrichPerson(db: Db, who: Who, personId: string): { notConnected: boolean } {
  personAccess(db, who, personId, "change");
  const { linkedin_url: stored } = db.prepare("SELECT linkedin_url FROM person WHERE id = ?").get(personId) as {
    linkedin_url: string | null;
  };
  // Addresses stored before they were checked are checked here again.
  if (!stored || !isLinkedInProfileUrl(stored)) {
    throw refusal("person_linkedin_missing");
  }
  let vanityName: string;
  try {
    vanityName = decodeURIComponent(/^\/in\/([^/]+)/.exec(new URL(stored).pathname)![1]!);
  } catch {
    throw refusal("person_linkedin_missing");
  }
  return requestProfileEnrichment(db, who.userId, personId, vanityName);
}
