import { isRedirect, type ParsedLocation } from "@tanstack/react-router";
import { describe, expect, it, vi } from "vitest";
import { createSessionGuard } from "./sessionGuard";

const at = (href: string) => ({ href }) as ParsedLocation;

describe("session guard", () => {
  it("without a session redirects to the sign-in with the address asked for", async () => {
    const guard = createSessionGuard(
      async () => null,
      () => null,
    );
    const thrown = await guard(at("/listen/42?view=board#top")).catch((e: unknown) => e);
    expect(isRedirect(thrown)).toBe(true);
    expect((thrown as { options: unknown }).options).toMatchObject({
      to: "/login",
      search: { redirect: "/listen/42?view=board#top" },
    });
  });

  it("asks once per page: later navigations pass without a request", async () => {
    const lookup = vi.fn(async () => ({ user: { id: "u" } }));
    const guard = createSessionGuard(lookup, () => "token-a");
    await guard(at("/netzwerk"));
    await guard(at("/companies"));
    expect(lookup).toHaveBeenCalledOnce();
  });

  it.each([
    ["after a sign-out (no token) the next navigation asks and goes to the sign-in", null],
    ["after another sign-in the next navigation asks again", "token-b"],
  ])("%s", async (_reason, tokenAfter) => {
    let token: string | null = "token-a";
    const lookup = vi.fn(async (): Promise<unknown> => ({ user: { id: "u" } }));
    const guard = createSessionGuard(lookup, () => token);
    await guard(at("/netzwerk"));
    token = tokenAfter;
    lookup.mockResolvedValueOnce(tokenAfter === null ? null : { user: { id: "v" } });
    const thrown = await guard(at("/netzwerk")).catch((e: unknown) => e);
    expect(lookup).toHaveBeenCalledTimes(2);
    expect(isRedirect(thrown)).toBe(tokenAfter === null);
  });

  it("a failed lookup fails the navigation and is asked again next time", async () => {
    const lookup = vi.fn().mockRejectedValueOnce(new TypeError("offline")).mockResolvedValue({ user: {} });
    const guard = createSessionGuard(lookup, () => "token-a");
    await expect(guard(at("/netzwerk"))).rejects.toThrow("offline");
    await guard(at("/netzwerk"));
    expect(lookup).toHaveBeenCalledTimes(2);
  });
});
