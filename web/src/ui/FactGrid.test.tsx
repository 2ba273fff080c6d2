import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { FactGrid, factDelayMs } from "./FactGrid";

const entrance = { firstMs: 20, lastMs: 280 };

describe("facts rising in one after another", () => {
  it.each([
    ["the first fact starts first", 0, 16, 20],
    ["the last fact starts last", 15, 16, 280],
    ["the steps between are even", 5, 16, 20 + (260 * 5) / 15],
    ["a single fact starts at the first delay", 0, 1, 20],
  ])("%s", (_reason, index, count, delay) => {
    expect(factDelayMs(index, count, entrance)).toBeCloseTo(delay);
  });

  it("gives each fact its delay only when asked to", () => {
    const facts = ["a", "b", "c"].map((key) => ({ key, label: key, value: key }));
    const delays = (grid: HTMLElement) =>
      [...grid.querySelectorAll("dl > div")].map((fact) =>
        (fact as HTMLElement).style.getPropertyValue("--fact-delay"),
      );
    expect(delays(render(<FactGrid facts={facts} entrance={entrance} />).container)).toEqual([
      "20ms",
      "150ms",
      "280ms",
    ]);
    expect(delays(render(<FactGrid facts={facts} />).container)).toEqual(["", "", ""]);
  });
});
