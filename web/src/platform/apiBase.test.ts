import { describe, expect, it } from "vitest";
import { normaliseApiBase } from "./apiBase";

describe("normaliseApiBase", () => {
  it.each([
    ["https://api.example.com", "https://api.example.com"],
    ["https://api.example.com/", "https://api.example.com"],
    ["https://api.example.com///", "https://api.example.com"],
    ["http://localhost:3000/base/", "http://localhost:3000/base"],
  ])("%s → %s", (raw, expected) => {
    expect(normaliseApiBase(raw)).toBe(expected);
    expect(`${normaliseApiBase(raw)}/api/v1/rpc`).not.toMatch(/\/\/api\/v1/);
  });
});
