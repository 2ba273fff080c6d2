import { render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { withLocale } from "../../ui/testLocale";
import { DetailRows } from "./DetailRows";
import { offersCreate, orderedEmails, scoreBand, tagCandidates, tagColors } from "./profileRules";

withLocale("de");

describe("scoreBand", () => {
  it.each([
    [null, "Noch keine Daten", "neutral"],
    [100, "Sehr stark", "green"],
    [80, "Sehr stark", "green"], // the band starts at 80
    [79, "Stark", "teal"],
    [60, "Stark", "teal"],
    [59, "Mittel", "orange"],
    [40, "Mittel", "orange"],
    [39, "Schwach", "red"],
    [0, "Schwach", "red"], // zero is a score, not "no data"
  ])("%s → %s", (score, label, tone) => {
    expect(scoreBand(score)).toEqual({ label, tone });
  });
});

describe("tagColors", () => {
  const root = document.documentElement.style;
  afterEach(() => {
    root.removeProperty("--chip-blue-bg");
    root.removeProperty("--chip-blue-text");
  });

  it.each([
    ["blue", { background: "var(--chip-blue-bg)", color: "var(--chip-blue-text)" }, "a colour with tokens"],
    ["Blue ", { background: "var(--chip-blue-bg)", color: "var(--chip-blue-text)" }, "case and blanks do not matter"],
    ["magenta", null, "a colour without tokens"],
    ["", null, "no colour"],
    [null, null, "none at all"],
    ["blue);x:y", null, "anything but a plain name never reaches the style"],
  ])("%s: %s (%s)", (color, expected, _reason) => {
    root.setProperty("--chip-blue-bg", "#eaf2ff");
    root.setProperty("--chip-blue-text", "#1d5bd6");
    expect(tagColors(color)).toEqual(
      expected ?? { background: "var(--chip-neutral-bg)", color: "var(--chip-neutral-text)" },
    );
  });
});

describe("tag candidates", () => {
  const suggestions = Array.from({ length: 12 }, (_, i) => ({ name: `Tag ${i}` }));

  it("offers at most eight suggestions that are not on the record", () => {
    const candidates = tagCandidates(suggestions, [{ name: "Tag 0" }], "");
    expect(candidates.map((c) => c.name)).toEqual([
      "Tag 1",
      "Tag 2",
      "Tag 3",
      "Tag 4",
      "Tag 5",
      "Tag 6",
      "Tag 7",
      "Tag 8",
    ]);
  });

  it("filters by the typed text, ignoring case, and offers creating only a new name", () => {
    const candidates = tagCandidates([{ name: "Investor" }, { name: "Kunde" }], [], "  inVEStor ");
    expect(candidates.map((c) => c.name)).toEqual(["Investor"]);
    expect(offersCreate(candidates, "  inVEStor ")).toBe(false);
    expect(offersCreate(candidates, "Invest")).toBe(true);
    expect(offersCreate(candidates, "   ")).toBe(false);
  });
});

describe("orderedEmails", () => {
  it("puts the primary address first, then the others by address", () => {
    const emails = [
      { id: "1", email: "zora@b.example" },
      { id: "2", email: "anna@b.example" },
      { id: "3", email: "mia@b.example", isPrimary: true },
    ];
    expect(orderedEmails(emails).map((e) => e.id)).toEqual(["3", "2", "1"]);
  });
});

describe("DetailRows", () => {
  it("shows each label beside its value, in the given order", () => {
    render(
      <DetailRows
        items={[
          { key: "a", label: "Gegründet", value: 2018 },
          { key: "b", label: "Hauptsitz", value: "Berlin, DE" },
        ]}
      />,
    );
    const terms = screen.getAllByRole("term").map((t) => t.textContent);
    const values = screen.getAllByRole("definition").map((d) => d.textContent);
    expect(terms).toEqual(["Gegründet", "Hauptsitz"]);
    expect(values).toEqual(["2018", "Berlin, DE"]);
  });
});
