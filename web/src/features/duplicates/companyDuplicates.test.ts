import type { CompanyDuplicatePair } from "@pylo/contract";
import { describe, expect, it } from "vitest";
import { initialKeep, pairTone, percent } from "./companyDuplicates";

const side = (id: string, personCount: number) => ({
  id,
  name: id,
  logoUrl: null,
  website: null,
  hqCity: null,
  personCount,
});
const pair = (a: number, b: number): CompanyDuplicatePair => ({
  id: "p",
  a: side("a", a),
  b: side("b", b),
  score: 0.9,
  reasons: ["name"],
});

describe("company duplicate pairs", () => {
  it.each([
    [3, 5, "b", "the side with more people is kept"],
    [5, 3, "a", "also when that is a"],
    [2, 2, "a", "a tie keeps a"],
  ])("%i vs %i people keeps %s (%s)", (a, b, kept, _reason) => expect(initialKeep(pair(a, b))).toBe(kept));

  it.each([
    [0.95, "green", "95"],
    [0.949, "orange", "95"],
    [1, "green", "100"],
  ])("score %f is %s and reads %s%%", (score, tone, shown) => {
    expect(pairTone(score)).toBe(tone);
    expect(percent(score)).toBe(shown);
  });
});
