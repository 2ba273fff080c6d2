import { describe, expect, it } from "vitest";
import type { SyncStatusRow } from "@pylo/contract";
import { withLocale } from "../../ui/testLocale";
import { syncProgress, syncRowText, syncSignature } from "./syncStatus";

withLocale("de");

const A = "11111111-0000-4000-8000-00000000000a";
const B = "11111111-0000-4000-8000-00000000000b";
const row = (r: Partial<SyncStatusRow>): SyncStatusRow => ({
  connectedAccountId: A,
  resource: "contacts",
  processed: 0,
  ...r,
});

describe("syncSignature", () => {
  it("is the sorted rows with their blocked reason or run", () => {
    expect(
      syncSignature([
        row({ connectedAccountId: B, resource: "linkedin", blocked: { reason: "captcha" } }),
        row({ resource: "contacts", processed: 5 }),
      ]),
    ).toBe(`${A}:contacts:run|${B}:linkedin:captcha`);
  });

  it.each<[string, SyncStatusRow[], boolean]>([
    ["progress alone", [row({ processed: 999, total: 1000 })], false],
    ["a new row", [row({}), row({ resource: "calendar" })], true],
    ["a row gone", [], true],
    ["a row now blocked", [row({ blocked: { reason: "disconnected" } })], true],
  ])("%s changes it: %s", (_, after, changes) => {
    expect(syncSignature(after) !== syncSignature([row({ processed: 1, total: 1000 })])).toBe(changes);
  });
});

describe("syncProgress", () => {
  it.each([
    [
      { processed: 50, total: 200 },
      { kind: "ratio", percent: 25 },
    ],
    [
      { processed: 2, total: 3 },
      { kind: "ratio", percent: 67 },
    ],
    [
      { processed: 100, total: 100 },
      { kind: "ratio", percent: 100 },
    ],
    [
      { processed: 120, total: 100 },
      { kind: "count", processed: 120 },
    ],
    [
      { processed: 7, total: 0 },
      { kind: "count", processed: 7 },
    ],
    [{ processed: 7 }, { kind: "count", processed: 7 }],
  ])("%j → %j", (input, expected) => {
    expect(syncProgress(input)).toMatchObject(expected);
  });
});

describe("syncRowText", () => {
  it.each<[string, Partial<SyncStatusRow>, string | RegExp]>([
    ["a ratio with German digit grouping", { processed: 1240, total: 1812 }, "1.240 von 1.812"],
    ["a count past its total", { processed: 1200, total: 100 }, "1.200 verarbeitet"],
    ["disconnected", { processed: 3, blocked: { reason: "disconnected" } }, "Verbindung getrennt · 3 verarbeitet"],
    ["captcha", { processed: 3, blocked: { reason: "captcha" } }, "Captcha erforderlich · 3 verarbeitet"],
    [
      "cooldown with a date",
      { processed: 312, blocked: { reason: "cooldown", until: "2025-03-07T14:05:00" } },
      "Pausiert bis 07.03., 14:05 · 312 verarbeitet",
    ],
    [
      "cooldown with no date",
      { processed: 3, blocked: { reason: "cooldown", until: "bald" } },
      "Anmeldung erforderlich · 3 verarbeitet",
    ],
    [
      "cooldown without until",
      { processed: 3, blocked: { reason: "cooldown" } },
      "Anmeldung erforderlich · 3 verarbeitet",
    ],
    ["another reason", { processed: 3, blocked: { reason: "relogin" } }, "Anmeldung erforderlich · 3 verarbeitet"],
  ])("%s", (_, fields, text) => {
    expect(syncRowText(row(fields))).toBe(text);
  });
});
