import { describe, expect, it } from "vitest";
import { editableNumber, numberProblem, readTypedNumber } from "./numberInput";

describe("reading a typed number", () => {
  it.each([
    ["de", "250.000", { value: 250000 }, "points group thousands in German"],
    ["de", "1.234.567,89", { value: 1234567.89 }, "groups and a decimal comma together"],
    ["de", "12,5", { value: 12.5 }, "the decimal comma"],
    ["de", " 1250 ", { value: 1250 }, "plain digits, spaces around them"],
    ["de", "-3,25", { value: -3.25 }, "a minus sign"],
    ["de", "\u22123", { value: -3 }, "the typographic minus a copied figure brings along"],
    ["de", ",5", { value: 0.5 }, "no digit before the comma"],
    ["de", "12.5", { problem: "ambiguous" }, "an English decimal point, not a group of three"],
    ["de", "1,234.5", { problem: "ambiguous" }, "English marks throughout"],
    ["de", "1.2345", { problem: "ambiguous" }, "a group of four digits can only be an English decimal"],
    ["de", "12.34.567", { problem: "not_a_number" }, "a short group in the middle"],
    ["de", "1,2,3", { problem: "not_a_number" }, "two decimal marks"],
    ["de", "12,", { problem: "not_a_number" }, "a decimal mark without decimals"],
    ["de", "1.000,5.5", { problem: "not_a_number" }, "a group mark among the decimals"],
    ["de", "viel", { problem: "not_a_number" }, "a word"],
    ["de", "1e5", { problem: "not_a_number" }, "an exponent is no way to type a figure"],
    ["de", "12 500", { problem: "not_a_number" }, "a space inside the figure"],
    ["de", "", { problem: "not_a_number" }, "nothing typed"],
    ["de", "-", { problem: "not_a_number" }, "a sign alone"],
    ["en", "250,000", { value: 250000 }, "commas group thousands in English"],
    ["en", "12.5", { value: 12.5 }, "the decimal point"],
    ["en", "250.000", { problem: "ambiguous" }, "English screens show a quarter million grouped with a point"],
    ["en", "2.5000", { value: 2.5 }, "a point before other than three digits is the decimal mark"],
    ["en", "1250", { value: 1250 }, "plain digits read the same in both languages"],
    ["en", "1,5", { problem: "ambiguous" }, "a German decimal comma"],
    ["en", "1.234,5", { problem: "ambiguous" }, "German marks throughout"],
    ["en", "1,23,456", { problem: "not_a_number" }, "groups of two read in neither language"],
  ] as const)("%s %j → %j (%s)", (locale, typed, expected, _reason) => {
    expect(readTypedNumber(typed, locale)).toEqual(expected);
  });
});

describe("a number in an editor", () => {
  it.each([
    ["de", 250000, "250.000", "grouped the German way"],
    ["de", 1234.5, "1.234,5", "decimal comma after the groups"],
    ["de", -0.25, "-0,25", "a negative fraction"],
    ["en", 250000, "250,000", "grouped the English way"],
    ["en", 12.5, "12.5", "decimal point"],
    ["en", 1.234, "1.2340", "three decimals would read as a figure grouped with a point"],
    ["de", 0.1 + 0.2, "0,30000000000000004", "every digit kept, so saving unchanged stores the same number"],
  ] as const)("%s %d → %s (%s)", (locale, value, expected, _reason) => {
    expect(editableNumber(value, locale)).toBe(expected);
    expect(readTypedNumber(expected, locale)).toEqual({ value });
  });
});

describe("what a refused number tells", () => {
  it.each([
    [
      "ambiguous",
      "Die Zahl für „Umsatz“ ist nicht eindeutig: Das Komma trennt die Nachkommastellen, Punkte die Tausender, zum Beispiel 12,5 oder 250.000.",
    ],
    ["not_a_number", "„Umsatz“ braucht eine Zahl, zum Beispiel 1250 oder 12,5."],
  ] as const)("%s", (problem, text) => {
    expect(numberProblem(problem, "Umsatz")).toBe(text);
  });
});
