import type { ConversationRow, PersonProfile } from "@pylo/contract";
import { describe, expect, it } from "vitest";
import { withLocale } from "../../../ui/testLocale";
import {
  bubbleText,
  conversationItems,
  interactionLabel,
  lastContactLabel,
  linkedinDisplay,
  linkedinProfileAddress,
  timelineEntries,
  viaNames,
} from "./activityModel";

withLocale("de");

const DAY = 86_400_000;
const NOW = Date.parse("2025-06-15T12:00:00Z");

describe("last contact", () => {
  it.each([
    ["no interaction yet", null, "kein Kontakt"],
    ["a few hours ago", NOW - 5 * 3_600_000, "heute"],
    ["a date in the future counts as today", NOW + DAY, "heute"],
    ["one whole day", NOW - DAY, "gestern"],
    ["just under two days is still one", NOW - 2 * DAY + 1, "gestern"],
    ["days up to 29", NOW - 29 * DAY, "vor 29 Tagen"],
    ["30 days are a month", NOW - 30 * DAY, "vor 1 Monaten"],
    ["up to 23 months", NOW - 719 * DAY, "vor 23 Monaten"],
    ["24 months are two years", NOW - 720 * DAY, "vor 2 Jahren"],
  ])("%s", (_reason, at, label) => {
    expect(lastContactLabel(at === null ? null : new Date(at), NOW)).toBe(label);
  });
});

const source = (kind: "created" | "account" | "shared" | "list", name: string | null, email: string | null = null) => ({
  kind,
  userId: `u-${name ?? email ?? "x"}`,
  name,
  email,
});

it("names the owners of the shared lists once each, falling back to address and id", () => {
  expect(
    viaNames([
      source("account", "Anna"),
      source("list", "Jonas"),
      source("list", null, "li@x.de"),
      source("list", "Jonas"),
    ]),
  ).toBe("Jonas, li@x.de");
  expect(viaNames([source("list", null)])).toBe("u-x");
  expect(viaNames([source("shared", "Anna")])).toBe("");
});

it.each([
  ["https://www.linkedin.com/in/anna", "linkedin.com/in/anna"],
  ["http://linkedin.com/in/anna/", "linkedin.com/in/anna/"],
  ["https://de.linkedin.com/in/anna", "de.linkedin.com/in/anna"],
])("shows %s as %s", (url, shown) => {
  expect(linkedinDisplay(url)).toBe(shown);
});

it.each<[string, string, string | null]>([
  ["the placeholder's own form gets https://", "linkedin.com/in/anna", "https://linkedin.com/in/anna"],
  ["with www. and blanks around", "  www.linkedin.com/in/anna  ", "https://www.linkedin.com/in/anna"],
  ["a full https address stays as typed", "https://de.linkedin.com/in/anna", "https://de.linkedin.com/in/anna"],
  ["plain http is not stored", "http://linkedin.com/in/anna", null],
  ["another site with a LinkedIn-like path", "example.com/in/anna", null],
  ["a look-alike host", "linkedin.com.evil.example/in/anna", null],
  ["a company page is no profile", "linkedin.com/company/pylo", null],
  ["another scheme", "javascript:alert(1)//linkedin.com/in/anna", null],
])("a typed LinkedIn address: %s", (_reason, typed, stored) => {
  expect(linkedinProfileAddress(typed)).toBe(stored);
});

it.each([
  ["a subject wins", { kind: "whatsapp", subject: "Fotos" }, "Fotos"],
  ["a meeting without subject", { kind: "meeting", subject: null }, "Meeting"],
  ["a message is not called a meeting", { kind: "whatsapp", subject: null }, "WhatsApp-Nachricht"],
  ["an e-mail without subject", { kind: "email", subject: null }, "E-Mail"],
  ["a call", { kind: "call", subject: null }, "Anruf"],
])("labels %s", (_reason, interaction, label) => {
  expect(interactionLabel(interaction)).toBe(label);
});

describe("timeline", () => {
  type Person = Pick<PersonProfile, "recentInteractions" | "timelineEvents" | "accessLevel">;
  const event = (kind: string, daysAgo: number, extra: Partial<PersonProfile["timelineEvents"][number]> = {}) => ({
    kind,
    occurredAt: new Date(NOW - daysAgo * DAY),
    from: null,
    to: null,
    listName: "Investoren",
    ...extra,
  });
  const person = (over: Partial<Person>): Person => ({
    accessLevel: "full",
    recentInteractions: [],
    timelineEvents: [],
    ...over,
  });

  it.each([
    [
      "a move between stages",
      event("list_entry.status_changed", 1, { from: "Erstkontakt", to: "Termin" }),
      "Von „Erstkontakt“ auf „Termin“ in Investoren",
    ],
    ["a first stage", event("list_entry.status_changed", 1, { to: "Termin" }), "Jetzt auf „Termin“ in Investoren"],
    ["a stage without a name", event("list_entry.status_changed", 1), "Jetzt auf „—“ in Investoren"],
    ["leaving a list", event("list_entry.removed", 1), "Aus Investoren ausgetreten"],
    ["joining a list", event("list_entry.added", 1), "Neu in Investoren"],
    ["an unknown kind reads as joining", event("list_entry.other", 1), "Neu in Investoren"],
    ["a list without a name", event("list_entry.added", 1, { listName: null }), "Neu in Liste"],
  ])("words %s", (_reason, e, text) => {
    expect(timelineEntries(person({ timelineEvents: [e] }))[0]!.text).toBe(text);
  });

  it("merges interactions and events newest first and keeps the 20 newest", () => {
    const events = Array.from({ length: 25 }, (_, i) => event("list_entry.added", i * 2 + 1));
    const recentInteractions = [{ id: "m", kind: "meeting", subject: null, occurredAt: new Date(NOW - 2 * DAY) }];
    const entries = timelineEntries(person({ timelineEvents: events, recentInteractions }));
    expect(entries).toHaveLength(20);
    expect(entries.slice(0, 3).map((e) => e.icon)).toEqual(["list", "interaction", "list"]);
    expect(entries[1]!.text).toBe("Meeting");
    expect(entries.map((e) => e.date.getTime())).toEqual(
      [...entries.map((e) => e.date.getTime())].sort((a, b) => b - a),
    );
  });

  it("shows only list events to a user who may not see the communication", () => {
    const recentInteractions = [{ id: "m", kind: "email", subject: "Geheim", occurredAt: new Date(NOW) }];
    const entries = timelineEntries(
      person({ accessLevel: "restricted", recentInteractions, timelineEvents: [event("list_entry.added", 3)] }),
    );
    expect(entries.map((e) => e.icon)).toEqual(["list"]);
  });
});

describe("conversation", () => {
  const row = (id: string, at: string, over: Partial<ConversationRow> = {}): ConversationRow => ({
    id,
    kind: "whatsapp",
    direction: "inbound",
    occurredAt: new Date(at),
    subject: null,
    text: "Hallo",
    messageKind: "text",
    ...over,
  });

  it("reads oldest first with a day line before each new calendar day, also a minute apart across midnight", () => {
    const newestFirst = [
      row("c", "2025-06-15T00:00:30"),
      row("b", "2025-06-14T23:59:30"),
      row("a", "2025-06-14T10:00:00"),
    ];
    expect(conversationItems(newestFirst).map((i) => (i.type === "day" ? "day" : i.row.id))).toEqual([
      "day",
      "a",
      "b",
      "day",
      "c",
    ]);
  });

  it.each([
    ["an e-mail shows its subject", { kind: "email", subject: "Angebot", text: null }, "Angebot", false],
    ["an e-mail without a subject says so", { kind: "email", subject: null, text: null }, "E-Mail ohne Betreff", false],
    ["a message shows its text", {}, "Hallo", false],
    [
      "a photo without text names its kind",
      { text: null, messageKind: "image" },
      "(image — kein Text gespeichert)",
      true,
    ],
    [
      "without a message kind the row's kind stands in",
      { text: null, messageKind: null },
      "(whatsapp — kein Text gespeichert)",
      true,
    ],
  ])("%s", (_reason, over, text, fallback) => {
    expect(bubbleText(row("x", "2025-06-15T10:00:00", over as Partial<ConversationRow>))).toEqual({ text, fallback });
  });
});
