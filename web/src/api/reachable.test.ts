import { describe, expect, it } from "vitest";
import { withLocale } from "../ui/testLocale";
import { ApiUnreachableError, reachableFetch } from "./reachable";

withLocale("de");

describe("reachableFetch", () => {
  it.each<[string, () => Promise<Response>, (outcome: unknown) => void]>([
    [
      "a network failure rejects with the client's German text, the browser's error as its cause",
      () => Promise.reject(new TypeError("Failed to fetch")),
      (outcome) => {
        expect(outcome).toBeInstanceOf(ApiUnreachableError);
        expect((outcome as Error).message).toBe(
          "Pylo erreicht den Server nicht. Prüfe deine Verbindung und versuche es erneut.",
        );
        expect((outcome as Error).cause).toBeInstanceOf(TypeError);
      },
    ],
    [
      "an abort stays an abort, so that cancelled queries stay quiet",
      () => Promise.reject(new DOMException("cancelled", "AbortError")),
      (outcome) => expect((outcome as DOMException).name).toBe("AbortError"),
    ],
    [
      "an error answer is an answer, passed on as it came",
      async () => new Response("nope", { status: 503 }),
      (outcome) => expect((outcome as Response).status).toBe(503),
    ],
  ])("%s", async (_reason, answer, check) => {
    const fetch = reachableFetch(() => answer());
    check(await fetch("http://localhost/x").catch((error: unknown) => error));
  });
});
