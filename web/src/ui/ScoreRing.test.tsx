import { render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { cssVar, ScoreRing, scoreColorToken } from "./ScoreRing";
import { withLocale } from "./testLocale";

withLocale("de");

describe("scoreColorToken", () => {
  it.each([
    [100, "var(--color-success)"],
    [80, "var(--color-success)"],
    [79, "var(--color-accent)"],
    [60, "var(--color-accent)"],
    [59, "var(--color-warning)"],
    [40, "var(--color-warning)"],
    [39, "var(--color-danger)"],
    [0, "var(--color-danger)"],
    [null, "var(--color-border)"],
    [undefined, "var(--color-border)"],
  ])("%s → %s", (score, token) => {
    expect(scoreColorToken(score)).toBe(token);
  });
});

describe("cssVar", () => {
  afterEach(() => document.documentElement.removeAttribute("style"));

  it.each(["var(--color-accent)", "var( --color-accent )", "--color-accent", "color-accent"])(
    "reads %s from the root element, trimmed",
    (name) => {
      document.documentElement.style.setProperty("--color-accent", "  #2563eb ");
      expect(cssVar(name, "#000")).toBe("#2563eb");
    },
  );

  it("gives the fallback for a token without value", () => {
    expect(cssVar("--color-nothing", "#e7e8ea")).toBe("#e7e8ea");
  });
});

describe("ScoreRing", () => {
  const arc = (container: HTMLElement) => container.querySelectorAll("circle")[1];

  it.each([
    [80, "--color-success"],
    [79, "--color-accent"],
    [40, "--color-warning"],
    [39, "--color-danger"],
  ])("a score of %i is drawn in %s with its label", (score, token) => {
    const { container } = render(<ScoreRing score={score} />);
    expect(arc(container)?.getAttribute("style")).toContain(`var(${token}, #17b26a)`);
    expect(screen.getByRole("img").getAttribute("aria-label")).toBe(`Score ${score} von 100`);
    expect(screen.getByRole("img").textContent).toBe(`${score} / 100`);
  });

  it("fills the ring in proportion to the score, starting at the top", () => {
    const { container } = render(<ScoreRing score={25} size={72} showLabel={false} />);
    const [full, length] = arc(container)!.getAttribute("stroke-dasharray")!.split(" ").map(Number);
    expect(full! / length!).toBeCloseTo(0.25);
    expect(arc(container)!.getAttribute("transform")).toBe("rotate(-90 36 36)");
    expect(screen.getByRole("img").textContent).toBe("");
  });

  it("without a score draws only the border ring, with a dash as label", () => {
    const { container } = render(<ScoreRing score={null} />);
    expect(container.querySelectorAll("circle")).toHaveLength(1);
    expect(container.querySelector("circle")!.getAttribute("style")).toContain("var(--color-border, #17b26a)");
    expect(screen.getByRole("img").getAttribute("aria-label")).toBe("Noch keine Interaktionen");
    expect(screen.getByRole("img").textContent).toBe("–");
  });
});
