import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { withLocale } from "../../ui/testLocale";
import { emphasisParts, type Signal } from "./signals";
import { SignalsPage } from "./SignalsPage";

const sample = vi.hoisted(() => ({ only: null as Signal[] | null }));
vi.mock("./signals", async (original) => {
  const real = await original<typeof import("./signals")>();
  return { ...real, sampleSignals: () => sample.only ?? real.sampleSignals() };
});

withLocale("de");
afterEach(() => {
  sample.only = null;
});

const tab = (name: string) => screen.getByRole("tab", { name: new RegExp(`^${name}`) });

describe("SignalsPage", () => {
  it("counts the sample per tab and filters the feed by the chosen tab", () => {
    render(<SignalsPage />);
    expect(screen.getAllByRole("tab").map((t) => t.textContent)).toEqual([
      "Alle5",
      "Ungelesen3",
      "Jobwechsel1",
      "Funding-Runden1",
      "Neue Gründer1",
      "Geburtstage1",
    ]);
    expect(tab("Alle").getAttribute("aria-selected")).toBe("true");
    expect(screen.getAllByRole("article")).toHaveLength(5);

    fireEvent.click(tab("Geburtstage"));
    expect(tab("Geburtstage").getAttribute("aria-selected")).toBe("true");
    expect(screen.getAllByRole("article")).toHaveLength(1);
    expect(screen.getByText("🎁")).toBeTruthy();

    fireEvent.click(tab("Ungelesen"));
    expect(screen.getAllByRole("article")).toHaveLength(3);
  });

  it("shows company signals under every signal only, and a note for a tab without signals", () => {
    sample.only = [{ id: "x", type: "firma", name: "Hafen AG", message: "wächst", time: "1h", unread: false }];
    render(<SignalsPage />);
    expect(screen.getAllByRole("article")).toHaveLength(1);
    for (const name of ["Jobwechsel", "Funding-Runden", "Neue Gründer", "Geburtstage", "Ungelesen"]) {
      fireEvent.click(tab(name));
      expect(screen.queryByRole("article")).toBeNull();
      expect(screen.getByText("Keine Signale in dieser Ansicht.")).toBeTruthy();
    }
  });

  it.each([
    ["plain text stays one part", "kein Akzent", [["kein Akzent", false]]],
    [
      "starred parts are emphasised",
      "ist *CTO* bei *Kranich*.",
      [
        ["ist ", false],
        ["CTO", true],
        [" bei ", false],
        ["Kranich", true],
        [".", false],
      ],
    ],
    [
      "a leading emphasis keeps its place",
      "*Neu* im Team",
      [
        ["Neu", true],
        [" im Team", false],
      ],
    ],
  ])("%s", (_reason, text, parts) => {
    expect(emphasisParts(text).map((p) => [p.text, p.emphasised])).toEqual(parts);
  });
});
