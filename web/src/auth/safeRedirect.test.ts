import { describe, expect, it } from "vitest";
import { safeRedirect } from "./safeRedirect";

describe("safeRedirect", () => {
  it.each<[string | null | undefined, string | undefined]>([
    ["/", "/"],
    ["/netzwerk", "/netzwerk"],
    ["/listen/42?view=board#top", "/listen/42?view=board#top"],
    ["/einladung/abc_-123", "/einladung/abc_-123"],
    ["/netzwerk?q=a/b", "/netzwerk?q=a/b"],
    ["", undefined],
    [null, undefined],
    [undefined, undefined],
    ["netzwerk", undefined],
    ["//other.example/x", undefined],
    ["///other.example", undefined],
    ["https://other.example/", undefined],
    ["javascript:alert(1)", undefined],
    ["/redirect?to=https://other.example", undefined],
    // Browsers read a backslash as "/" and drop tabs and line breaks: each of these is "//…".
    ["/\\other.example", undefined],
    ["/\\/other.example", undefined],
    ["/netzwerk\\x", undefined],
    ["/\t/other.example", undefined],
    ["/\n/other.example", undefined],
    ["/\r/other.example", undefined],
    ["/\u0000x", undefined],
    ["/\u007fx", undefined],
  ])("%j → %j", (target, expected) => {
    expect(safeRedirect(target)).toBe(expected);
  });
});
