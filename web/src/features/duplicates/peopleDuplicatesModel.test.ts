import { describe, expect, it } from "vitest";
import type { DuplicatePerson, MergeCandidateEntry } from "@pylo/contract";
import { candidateTone, keepable, keptSide, scorePercent } from "./peopleDuplicatesModel";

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

describe("which side is kept", () => {
  const person = (id: string): DuplicatePerson => ({
    id,
    displayName: id,
    primaryEmail: null,
    emails: [],
    phones: [],
    meetingsAll: 0,
    meetings90: 0,
    observations: 0,
    lastInteractionAt: null,
  });
  const candidate = (keepA: boolean, keepB: boolean): MergeCandidateEntry => ({
    id: "c",
    score: 0.9,
    reason: "Gleicher Name",
    a: person("a"),
    b: person("b"),
    can: { keepA, keepB },
  });
  it.each([
    ["both may be kept: a first, the choice counts", true, true, undefined, ["a", "b"], "a"],
    ["both may be kept, b chosen", true, true, "b", ["a", "b"], "b"],
    ["only b may be kept (a is a colleague's card): b, whatever was chosen", false, true, "a", ["b"], "b"],
    ["neither may be kept: nothing to merge, a shown first", false, false, undefined, [], "a"],
  ] as const)("%s", (_, keepA, keepB, chosen, allowed, kept) => {
    const c = candidate(keepA, keepB);
    expect(keepable(c)).toEqual(allowed);
    expect(keptSide(c, chosen)).toBe(kept);
  });
});
