import { describe, expect, it } from "vitest";
import { candidateTone, scorePercent } from "./peopleDuplicatesModel";

describe("candidate score", () => {
  it.each([
    [0.9, "green", 90, "the green band starts at 0.9"],
    [0.89, "orange", 89, "just below it is orange"],
    [0.7, "orange", 70, "the orange band starts at 0.7"],
    [0.69, "neutral", 69, "below 0.7 is neutral"],
    [0.955, "green", 96, "the percentage is rounded, not cut"],
  ])("%s gives %s and %s %%", (score, tone, percent) => {
    expect(candidateTone(score)).toBe(tone);
    expect(scorePercent(score)).toBe(percent);
  });
});
