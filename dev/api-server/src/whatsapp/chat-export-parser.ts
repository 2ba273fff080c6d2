// Reads the text file WhatsApp writes when a chat is exported "without media". Two layouts exist:
//   [16.03.24, 14:05:12] Anna Muster: Hallo        (iPhone: brackets, seconds)
//   16.03.24, 14:05 - Anna Muster: Hallo           (Android: a dash after the time)
// with the date in the phone's own order ("16.03.24", "3/16/24", "16/03/2024", "2024-03-16") and
// 12-hour times with AM/PM on some phones. A line without a time stamp continues the message above.

export type ExportMessageKind = "text" | "image" | "audio" | "document" | "other";

/** A wall-clock time as the phone wrote it; the export carries no zone. */
export interface WallTime {
  year: number;
  month: number;
  day: number;
  hour: number;
  minute: number;
  second: number;
}

export interface ExportMessage {
  at: WallTime;
  sender: string;
  /** Null for a message that stood for a media file left out of the export. */
  text: string | null;
  kind: ExportMessageKind;
}

// Direction marks and the byte-order mark that phones put around names, media notes and lines.
const MARKS = /[\u200e\u200f\u202a-\u202e\u2066-\u2069\ufeff]/g;
// Narrow and plain no-break spaces appear before AM/PM and inside dates.
const ODD_SPACES = /[\u00a0\u202f\u2007]/g;

const DATE = String.raw`(\d{1,4})([./-])(\d{1,2})\2(\d{1,4})`;
const TIME = String.raw`(\d{1,2}):(\d{2})(?::(\d{2}))?(?:\s?([AaPp])\.?\s?[Mm]\.?)?`;
const BRACKETED = new RegExp(String.raw`^\[${DATE},?\s+${TIME}\]\s?(.*)$`);
const DASHED = new RegExp(String.raw`^${DATE},?\s+${TIME}\s+[-–]\s(.*)$`);

interface Stamp {
  parts: [number, number, number];
  yearFirst: boolean;
  dotted: boolean;
  hour: number;
  minute: number;
  second: number;
  meridiem: "a" | "p" | null;
  rest: string;
}

function readStamp(line: string): Stamp | null {
  const match = BRACKETED.exec(line) ?? DASHED.exec(line);
  if (!match) return null;
  const [, a, separator, b, c, hour, minute, second, meridiem, rest] = match;
  return {
    parts: [Number(a), Number(b), Number(c)],
    yearFirst: a!.length === 4,
    dotted: separator === ".",
    hour: Number(hour),
    minute: Number(minute),
    second: second === undefined ? 0 : Number(second),
    meridiem: meridiem === undefined ? null : (meridiem.toLowerCase() as "a" | "p"),
    rest: rest!,
  };
}

/**
 * Whether slashed dates put the day first. The phone's order shows where a part exceeds 12;
 * without such a date, 12-hour times speak for the month first, as those phones write it.
 */
function dayFirst(stamps: readonly Stamp[]): boolean {
  const slashed = stamps.filter((s) => !s.dotted && !s.yearFirst);
  if (slashed.some((s) => s.parts[0] > 12)) return true;
  if (slashed.some((s) => s.parts[1] > 12)) return false;
  return !slashed.some((s) => s.meridiem !== null);
}

const daysIn = (year: number, month: number) => new Date(Date.UTC(year, month, 0)).getUTCDate();

function wallTime(stamp: Stamp, dayComesFirst: boolean): WallTime | null {
  const [a, b, c] = stamp.parts;
  let year: number, month: number, day: number;
  if (stamp.yearFirst) [year, month, day] = [a, b, c];
  else if (stamp.dotted || dayComesFirst) [day, month, year] = [a, b, c];
  else [month, day, year] = [a, b, c];
  if (year < 100) year += 2000;
  let hour = stamp.hour;
  if (stamp.meridiem !== null) {
    if (hour < 1 || hour > 12) return null;
    hour = (hour % 12) + (stamp.meridiem === "p" ? 12 : 0);
  }
  const valid =
    month >= 1 &&
    month <= 12 &&
    day >= 1 &&
    day <= daysIn(year, month) &&
    hour <= 23 &&
    stamp.minute <= 59 &&
    stamp.second <= 59;
  return valid ? { year, month, day, hour, minute: stamp.minute, second: stamp.second } : null;
}

// Notes that stand in for a media file the export left out, in German and English.
const OMITTED: [RegExp, ExportMessageKind][] = [
  [/(bild|gif) weggelassen$|(image|gif) omitted$/, "image"],
  [/(audio|sprachnachricht) weggelassen$|audio omitted$/, "audio"],
  [/dokument weggelassen$|document omitted$/, "document"],
  [/(video|sticker|kontaktkarte) weggelassen$|(video|sticker|contact card) omitted$/, "other"],
  [/^<medien ausgeschlossen>$|^<media omitted>$/, "other"],
];

const EXTENSIONS: [RegExp, ExportMessageKind][] = [
  [/\.(jpe?g|png|gif|webp|heic)$/, "image"],
  [/\.(opus|ogg|m4a|mp3|aac|wav)$/, "audio"],
  [/\.(pdf|docx?|xlsx?|pptx?|txt|csv|zip|vcf)$/, "document"],
];

const ATTACHED = [/^<(?:anhang|attached): (.+)>$/, /^(.+) \((?:datei angehängt|file attached)\)$/];

/** The kind of media a message stood for, or null for a plain text. */
function mediaKind(text: string): ExportMessageKind | null {
  const note = text.trim().toLowerCase();
  for (const [pattern, kind] of OMITTED) if (pattern.test(note)) return kind;
  for (const pattern of ATTACHED) {
    const file = pattern.exec(note)?.[1];
    if (file !== undefined) return EXTENSIONS.find(([ext]) => ext.test(file))?.[1] ?? "other";
  }
  return null;
}

interface Draft {
  stamp: Stamp;
  /** The whole first line, for a stamp that turns out not to be one. */
  head: string;
  lines: string[];
  /** The iPhone marks notes of the chat itself with a direction mark right after "Name: ". */
  marked: boolean;
}

function readDraft(raw: string): Draft | null {
  const line = raw.replace(ODD_SPACES, " ");
  const stamp = readStamp(line.replace(MARKS, ""));
  if (!stamp) return null;
  const boundary = line.indexOf(": ");
  const marked = boundary >= 0 && /[\u200e\u200f]/.test(line.charAt(boundary + 2));
  return { stamp, head: line.replace(MARKS, ""), lines: [stamp.rest], marked };
}

/**
 * Messages of an export, in file order. Lines before the first time stamp, and notes of the chat
 * itself (encryption notice, changed numbers), are left out.
 */
export function parseChatExport(text: string): ExportMessage[] {
  const drafts: Draft[] = [];
  for (const raw of text.split(/\r\n|\r|\n/)) {
    const draft = readDraft(raw);
    if (draft) drafts.push(draft);
    else drafts.at(-1)?.lines.push(raw.replace(MARKS, ""));
  }
  const dayComesFirst = dayFirst(drafts.map((d) => d.stamp));
  const messages: ExportMessage[] = [];
  let last: ExportMessage | undefined;
  for (const draft of drafts) {
    const at = wallTime(draft.stamp, dayComesFirst);
    if (!at) {
      // A line that only looks like a time stamp belongs to the message above.
      if (last?.text != null) last.text += `\n${[draft.head, ...draft.lines.slice(1)].join("\n")}`;
      continue;
    }
    // Blank lines at the end (before the next message or the file's end) are not part of it.
    const body = draft.lines.join("\n").replace(/(\n\s*)+$/, "");
    const colon = body.indexOf(": ");
    const kind = colon > 0 ? mediaKind(body.slice(colon + 2)) : null;
    // Notes of the chat: without a sender (Android), or marked (iPhone); media notes are messages.
    if (colon <= 0 || (draft.marked && kind === null)) {
      last = undefined;
      continue;
    }
    last = {
      at,
      sender: body.slice(0, colon).trim(),
      text: kind === null ? body.slice(colon + 2) : null,
      kind: kind ?? "text",
    };
    messages.push(last);
  }
  return messages;
}
