import { createHash, randomUUID } from "node:crypto";
import type { ChatImportInput } from "@pylo/contract";
import { parseChatExport, type ExportMessage, type WallTime } from "./chat-export-parser";
import type { Db } from "../db/db";
import { withRowsHeld } from "../people/network-rows";
import { personAccess, type Who } from "../access";
import { refusal } from "../refusal";

// A chat export becomes the user's WhatsApp interactions with the person. Each message carries a
// key made of what the file says about it, so that the same file, or a later and longer export of
// the same chat, adds only what is new.

/** Names as they are compared: direction marks, the "~" of unsaved contacts, case and spacing aside. */
export function senderKey(name: string): string {
  return name
    .normalize("NFC")
    .replace(/[\u200e\u200f\u202a-\u202e\u2066-\u2069\ufeff]/g, "")
    .replace(/^~\s*/, "")
    .replace(/\s+/g, " ")
    .trim()
    .toLocaleLowerCase("de");
}

const pad = (n: number, width = 2) => String(n).padStart(width, "0");
const wallText = (t: WallTime) =>
  `${pad(t.year, 4)}-${pad(t.month)}-${pad(t.day)}T${pad(t.hour)}:${pad(t.minute)}:${pad(t.second)}`;

/** Turns the phone's wall-clock times into instants of one time zone; offsets are kept per hour. */
export function zonedClock(timeZone: string | undefined): (t: WallTime) => number {
  if (!timeZone) return (t) => Date.UTC(t.year, t.month - 1, t.day, t.hour, t.minute, t.second);
  const format = new Intl.DateTimeFormat("en-US", {
    timeZone,
    hourCycle: "h23",
    year: "numeric",
    month: "numeric",
    day: "numeric",
    hour: "numeric",
    minute: "numeric",
    second: "numeric",
  });
  const offsetAt = (instant: number) => {
    const part = Object.fromEntries(format.formatToParts(instant).map((p) => [p.type, Number(p.value)]));
    const asUtc = Date.UTC(part.year!, part.month! - 1, part.day!, part.hour!, part.minute!, part.second!);
    return asUtc - Math.floor(instant / 1000) * 1000;
  };
  const offsets = new Map<string, number>();
  return (t) => {
    const wall = Date.UTC(t.year, t.month - 1, t.day, t.hour, t.minute, t.second);
    const hour = wallText(t).slice(0, 13);
    let offset = offsets.get(hour);
    if (offset === undefined) {
      // The offset at the guessed instant, then at the corrected one (they differ around a change).
      offset = offsetAt(wall - offsetAt(wall));
      offsets.set(hour, offset);
    }
    return wall - offset;
  };
}

type Direction = "inbound" | "outbound";

/**
 * Which messages are the user's. Messages of anyone else are the person's, which holds only for a
 * chat between two: a group's export is refused rather than put in the person's mouth.
 */
function directions(
  messages: readonly ExportMessage[],
  ownName: string,
  keyOf: (sender: string) => string,
): (m: ExportMessage) => Direction {
  const own = senderKey(ownName);
  const others = new Map<string, string>();
  let ownFound = false;
  for (const m of messages) {
    const key = keyOf(m.sender);
    if (key === own) ownFound = true;
    else if (!others.has(key)) others.set(key, m.sender);
  }
  const names = [...others.values()].slice(0, 5).join(", ");
  if (!ownFound && others.size > 1) {
    throw refusal("chat_own_name_missing", { own: ownName, senders: names });
  }
  if (others.size > 1) {
    throw refusal("chat_many_partners", { senders: names });
  }
  return (m) => (keyOf(m.sender) === own ? "outbound" : "inbound");
}

export function importChatExport(db: Db, who: Who, input: ChatImportInput): { created: number } {
  personAccess(db, who, input.personId, "change");
  const messages = parseChatExport(input.text);
  if (messages.length === 0) {
    throw refusal("chat_no_messages");
  }
  // A chat has two senders and thousands of messages: each name is compared once.
  const senderKeys = new Map<string, string>();
  const keyOf = (sender: string) => {
    let key = senderKeys.get(sender);
    if (key === undefined) senderKeys.set(sender, (key = senderKey(sender)));
    return key;
  };
  const directionOf = directions(messages, input.ownName, keyOf);
  const instant = zonedClock(input.timeZone);
  const insert = db.prepare(
    `INSERT OR IGNORE INTO interaction (id, person_id, user_id, kind, direction, occurred_at, body, message_kind, import_key)
     VALUES (?, ?, ?, 'whatsapp', ?, ?, ?, ?, ?)`,
  );
  return withRowsHeld(db, () => {
    // Equal messages in the same second are told apart by their place among the equal ones.
    const seen = new Map<string, number>();
    // Messages imported before are known by their keys; only the others are written.
    const known = new Set(
      (
        db
          .prepare("SELECT import_key FROM interaction WHERE person_id = ? AND user_id = ? AND import_key IS NOT NULL")
          .all(input.personId, who.userId) as { import_key: string }[]
      ).map((r) => r.import_key),
    );
    let created = 0;
    for (const m of messages) {
      const identity = [wallText(m.at), keyOf(m.sender), m.kind, m.text ?? ""].join("\u0000");
      const nth = (seen.get(identity) ?? 0) + 1;
      seen.set(identity, nth);
      const key = createHash("sha256").update(`${identity}\u0000${nth}`).digest("base64url");
      if (known.has(key)) continue;
      const id = randomUUID();
      const added = insert.run(
        id,
        input.personId,
        who.userId,
        directionOf(m),
        instant(m.at),
        input.storeMessageText ? m.text : null,
        m.kind,
        key,
      ).changes;
      created += added;
    }
    return { created };
  });
}
