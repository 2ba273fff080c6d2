import { describe, expect, it } from "vitest";
import { shownName } from "./trashModel";

const entry = (displayName: string | null, sourceId: string) => ({
  id: "00000000-0000-4000-8000-000000000000",
  displayName,
  sourceId,
  email: null,
  decidedAt: new Date(0),
});

describe("shown name of a trash entry", () => {
  it.each<[string | null, string, string, string]>([
    ["Lena Vogt", "person:1", "Lena Vogt", "the display name wins"],
    [null, "attendee:lena@vogt.example", "lena@vogt.example", "an attendee loses its prefix"],
    [null, "csv:row-7", "csv:row-7", "other sources stay as they are"],
  ])("%s / %s → %s", (name, source, shown) => {
    expect(shownName(entry(name, source))).toBe(shown);
  });
});
