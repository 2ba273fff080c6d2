import { afterEach, describe, expect, it, vi } from "vitest";
import { formatDate } from "./format";

const originalTimeZone = process.env.TZ;
afterEach(() => {
  process.env.TZ = originalTimeZone;
});

describe("formatDate", () => {
  it.each([
    ["2024-03-05", "05. März 2024"],
    ["2025-02-03T10:15:00Z", "03. Feb. 2025"],
    ["kein Datum", ""],
  ])("writes %j as %j", (value, expected) => {
    expect(formatDate(value)).toBe(expected);
  });

  it.each(["America/Los_Angeles", "Pacific/Kiritimati"])("keeps a bare date on its day in %s", async (zone) => {
    // Date formats take the zone when they are made, so the modules are loaded afresh in it.
    process.env.TZ = zone;
    vi.resetModules();
    const fresh = await import("./format");
    expect(fresh.formatDate("2024-01-01")).toBe("01. Jan. 2024");
    expect(fresh.formatDate("2024-12-31")).toBe("31. Dez. 2024");
  });
});
