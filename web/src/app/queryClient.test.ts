import { ORPCError } from "@orpc/client";
import { describe, expect, it, vi } from "vitest";
import { ApiUnreachableError } from "../api";
import { createQueryClient, shouldRetry } from "./queryClient";

const answer = (status: number) => new ORPCError("X", { status });

describe("query client", () => {
  it.each<[string, number, unknown, boolean]>([
    ["no answer at all is tried once more", 0, new ApiUnreachableError("offline"), true],
    ["a server fault is tried once more", 0, answer(503), true],
    ["a second failure is the end", 1, answer(503), false],
    ["a 404 (an unknown invitation) is the answer at once", 0, answer(404), false],
    ["a 401 is the answer at once", 0, answer(401), false],
    ["a refused input is the answer at once", 0, answer(400), false],
  ])("%s", (_reason, failures, error, expected) => {
    expect(shouldRetry(failures, error)).toBe(expected);
  });

  it("reports a 401 of a query or a mutation, and nothing else", async () => {
    const onUnauthorized = vi.fn();
    const client = createQueryClient(onUnauthorized);
    await client.fetchQuery({ queryKey: ["a"], queryFn: () => Promise.reject(answer(403)) }).catch(() => {});
    expect(onUnauthorized).not.toHaveBeenCalled();
    await client.fetchQuery({ queryKey: ["b"], queryFn: () => Promise.reject(answer(401)) }).catch(() => {});
    const mutation = client.getMutationCache().build(client, { mutationFn: () => Promise.reject(answer(401)) });
    await mutation.execute(undefined).catch(() => {});
    expect(onUnauthorized).toHaveBeenCalledTimes(2);
  });
});
