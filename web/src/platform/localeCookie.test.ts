import { describe, expect, it } from "vitest";
import { storageLocaleCookie } from "./localeCookie";

describe("locale entry in storage (desktop)", () => {
  it("keeps the value until its age runs out, then forgets it", () => {
    let now = 1_000_000;
    const cookie = storageLocaleCookie(() => now);
    cookie.write("en", 60);
    now += 59_999;
    expect(cookie.read()).toBe("en");
    now += 1;
    expect(cookie.read()).toBeNull();
    expect(window.localStorage.getItem("pylo.locale")).toBeNull();
  });

  it.each([
    { name: "clear", act: (c: ReturnType<typeof storageLocaleCookie>) => c.clear() },
    { name: "max age 0", act: (c: ReturnType<typeof storageLocaleCookie>) => c.write("", 0) },
  ])("$name removes it", ({ act }) => {
    const cookie = storageLocaleCookie();
    cookie.write("de", 34_560_000);
    act(cookie);
    expect(cookie.read()).toBeNull();
  });

  it("ignores an unreadable entry", () => {
    window.localStorage.setItem("pylo.locale", "{not json");
    expect(storageLocaleCookie().read()).toBeNull();
  });
});
