import fs from "node:fs";
import { describe, expect, it } from "vitest";
import { parseChatExport } from "../src/whatsapp/chat-export-parser";
import { jsonUtf8Length } from "@pylo/contract";
import { senderKey, zonedClock } from "../src/whatsapp/chat-export";

const fixture = (name: string) => fs.readFileSync(new URL(`./fixtures/${name}`, import.meta.url), "utf8");
const stamp = (m: { at: { year: number; month: number; day: number; hour: number; minute: number; second: number } }) =>
  `${m.at.year}-${m.at.month}-${m.at.day} ${m.at.hour}:${m.at.minute}:${m.at.second}`;
const summary = (text: string) => parseChatExport(text).map((m) => [stamp(m), m.sender, m.kind, m.text]);

describe("chat export parser", () => {
  it("reads an iPhone export: brackets, seconds, marks, a note of the chat, a left-out photo, lines that continue", () => {
    expect(summary(fixture("chat-iphone-de.txt"))).toEqual([
      ["2024-3-2 9:15:2", "Anna Becker", "text", "Hallo Miriam, hast du morgen Zeit?"],
      [
        "2024-3-2 9:17:45",
        "Miriam Sonnleitner",
        "text",
        "Ja, ab 14 Uhr.\nOder auch schon mittags.\n\nSag einfach Bescheid.",
      ],
      ["2024-3-2 9:18:10", "Miriam Sonnleitner", "image", null],
      ["2024-3-2 23:59:30", "Anna Becker", "text", "Gute Nacht!"],
      ["2024-3-3 0:0:12", "Miriam Sonnleitner", "text", "Dir auch 🌙"],
      ["2024-3-3 0:0:12", "Miriam Sonnleitner", "text", "Dir auch 🌙"],
      ["2024-3-3 8:1:0", "Anna Becker", "text", "Um 12:30: Treffpunkt am Hafen"],
    ]);
  });

  it("reads an Android export: a dash after the time, month first with AM/PM, media notes, a note without sender", () => {
    expect(summary(fixture("chat-android-en.txt"))).toEqual([
      ["2024-3-2 9:15:0", "Anna Becker", "text", "Hi Miriam, free tomorrow?"],
      ["2024-3-2 9:17:0", "Miriam Sonnleitner", "text", "Yes, from 2 pm.\nOr around noon."],
      ["2024-3-2 9:18:0", "Miriam Sonnleitner", "other", null],
      ["2024-3-2 23:59:0", "Anna Becker", "text", "Good night!"],
      ["2024-3-3 0:0:0", "Miriam Sonnleitner", "text", "You too"],
      ["2024-3-14 12:5:0", "Miriam Sonnleitner", "audio", null],
    ]);
  });

  it.each([
    ["dots put the day first", "05.04.24, 10:00 - A: x", "2024-4-5 10:0:0"],
    ["four-digit years", "05.04.2024, 10:00 - A: x", "2024-4-5 10:0:0"],
    ["a year in front is year, month, day", "2024-04-05, 10:00 - A: x", "2024-4-5 10:0:0"],
    ["slashes without AM/PM put the day first", "05/04/24, 10:00 - A: x", "2024-4-5 10:0:0"],
    ["slashes with AM/PM put the month first", "05/04/24, 10:00 AM - A: x", "2024-5-4 10:0:0"],
    [
      "a first part above 12 settles the order for the file",
      "05/04/24, 10:00 AM - A: x\n13/04/24, 10:00 AM - A: y",
      "2024-4-5 10:0:0",
    ],
    ["12 AM is midnight", "1/2/24, 12:00 AM - A: x", "2024-1-2 0:0:0"],
    ["12 PM is noon", "1/2/24, 12:00 PM - A: x", "2024-1-2 12:0:0"],
    ["a.m. with dots", "1/2/24, 9:05 p.m. - A: x", "2024-1-2 21:5:0"],
  ])("%s", (_reason, text, expected) => {
    expect(parseChatExport(text).map(stamp)[0]).toBe(expected);
  });

  it.each([
    [
      "a day that does not exist continues the message above",
      "01.02.24, 10:00 - A: x\n31.02.24, 10:00 - A: y",
      ["x\n31.02.24, 10:00 - A: y"],
    ],
    ["text before the first stamp is left out", "Export von WhatsApp\n01.02.24, 10:00 - A: x", ["x"]],
    ["a note without a sender is left out", "01.02.24, 10:00 - Du hast B hinzugefügt\n01.02.24, 10:01 - A: x", ["x"]],
    ["an empty file has no messages", "", []],
  ])("%s", (_reason, text, texts) => {
    expect(parseChatExport(text).map((m) => m.text)).toEqual(texts);
  });

  it.each([
    ["<Medien ausgeschlossen>", "other"],
    ["Video weggelassen", "other"],
    ["Audio weggelassen", "audio"],
    ["GIF weggelassen", "image"],
    ["Vertrag.pdf • 3 Seiten Dokument weggelassen", "document"],
    ["<Anhang: 00000012-PHOTO-2024-03-16-14-05-12.jpg>", "image"],
    ["<attached: 00000013-AUDIO-2024-03-16.opus>", "audio"],
    ["IMG-20240316-WA0001.jpg (Datei angehängt)", "image"],
    ["Notizen.key (file attached)", "other"],
    ["Ich habe das Bild weggelassen, sorry", "text"],
  ])("%s is a message of kind %s", (note, kind) => {
    expect(parseChatExport(`01.02.24, 10:00 - A: ${note}`)[0]!.kind).toBe(kind);
  });

  it("compares senders without marks, the tilde of unsaved contacts, case and extra blanks", () => {
    expect(senderKey("\u202a~ Anna  Becker\u202c")).toBe(senderKey("anna becker"));
  });
});

describe("wall-clock times of a time zone", () => {
  const at = (year: number, month: number, day: number, hour: number, minute = 0) => ({
    year,
    month,
    day,
    hour,
    minute,
    second: 0,
  });
  it.each([
    ["winter time is an hour ahead of UTC", at(2024, 1, 15, 10), "2024-01-15T09:00:00.000Z"],
    ["summer time is two hours ahead", at(2024, 7, 15, 10), "2024-07-15T08:00:00.000Z"],
    ["the hour after the change in spring", at(2024, 3, 31, 3, 30), "2024-03-31T01:30:00.000Z"],
    ["the day before the change in autumn", at(2024, 10, 26, 23), "2024-10-26T21:00:00.000Z"],
    ["the day after the change in autumn", at(2024, 10, 27, 12), "2024-10-27T11:00:00.000Z"],
  ])("%s", (_reason, wall, iso) => {
    expect(new Date(zonedClock("Europe/Berlin")(wall)).toISOString()).toBe(iso);
  });

  it("reads the times as UTC without a zone", () => {
    expect(new Date(zonedClock(undefined)(at(2024, 7, 15, 10))).toISOString()).toBe("2024-07-15T10:00:00.000Z");
  });
});

describe("size of a chat export on the wire", () => {
  it.each([
    ["plain text", "Hallo Anna"],
    ["quotes and backslashes", 'Sie sagte "ja" \\ nein'],
    ["line breaks and tabs", "a\nb\r\nc\td"],
    ["other control characters", "a\u0001b\u001fc"],
    ["umlauts and the euro sign", "Grüße, 5 €"],
    ["emoji made of surrogate pairs", "👍🌙"],
    ["a lone surrogate", "a\ud800b\udc00"],
  ])("counts %s as the request body carries them", (_reason, text) => {
    expect(jsonUtf8Length(text)).toBe(Buffer.byteLength(JSON.stringify(text)));
  });
});
