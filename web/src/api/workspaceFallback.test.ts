import { describe, expect, it } from "vitest";
import { createApiClient, RPCError } from "./client";

const LEFT_TEAM = "team-left-elsewhere";

function jsonReply(status: number, body: unknown) {
  return new Response(JSON.stringify(body), { status, headers: { "content-type": "application/json" } });
}

const refused = (status: number) => jsonReply(status, { json: { defined: false, code: "X", status, message: "nein" } });

interface Setup {
  stored: string | null;
  /** The answer to a call, by the workspace it was sent with. */
  answer: (workspace: string | null) => Response;
  accountIds: () => Promise<string[]>;
}

/** A client over a fake transport that records the workspace each call went with. */
function clientWith({ stored: initial, answer, accountIds }: Setup) {
  let stored = initial;
  const sentWith: (string | null)[] = [];
  let asked = 0;
  let told = 0;
  const client = createApiClient({
    baseUrl: "https://api.test",
    headers: (): Record<string, string> => (stored ? { "x-pylo-account": stored } : {}),
    fetch: async (input) => {
      const workspace = (input as Request).headers.get("x-pylo-account");
      sentWith.push(workspace);
      return answer(workspace);
    },
    workspace: {
      stored: { get: () => stored, remove: () => (stored = null) },
      accountIds: () => {
        asked++;
        return accountIds();
      },
      onFallback: () => told++,
    },
  });
  const call = (client as unknown as { people: { total: (input: unknown) => Promise<unknown> } }).people.total;
  return { call: () => call({}), state: () => ({ stored, sentWith, asked, told }) };
}

// The server as it answers a user who left LEFT_TEAM: every call with it is refused.
const leftTeamRefused = (workspace: string | null) =>
  workspace === LEFT_TEAM ? refused(403) : jsonReply(200, { json: 7 });

describe("a stored workspace the user is no longer in", () => {
  it("is dropped once for calls refused together, which are repeated without it, and the user is told", async () => {
    const { call, state } = clientWith({
      stored: LEFT_TEAM,
      answer: leftTeamRefused,
      accountIds: async () => ["personal", "other-team"],
    });
    expect(await Promise.all([call(), call(), call()])).toEqual([7, 7, 7]);
    expect(state()).toEqual({
      stored: null,
      sentWith: [LEFT_TEAM, LEFT_TEAM, LEFT_TEAM, null, null, null],
      asked: 1,
      told: 1,
    });
    // Later calls go without it and are not asked about again.
    expect(await call()).toBe(7);
    expect(state().asked).toBe(1);
  });

  it.each<[string, Omit<Setup, "answer"> & { answer?: Setup["answer"] }, number]>([
    [
      "a workspace still the user's: refused for another reason",
      { stored: "team", accountIds: async () => ["team"] },
      1,
    ],
    ["no stored workspace", { stored: null, accountIds: async () => [] }, 0],
    [
      "the accounts cannot be asked either: nothing dropped on a guess",
      { stored: LEFT_TEAM, accountIds: () => Promise.reject(new Error("offline")) },
      1,
    ],
    [
      "a refusal that is not 403 (signed out)",
      { stored: LEFT_TEAM, answer: () => refused(401), accountIds: async () => [] },
      0,
    ],
  ])("is kept, and the refusal passes on, for %s", async (_reason, setup, asked) => {
    const stored = setup.stored;
    const { call, state } = clientWith({ answer: () => refused(403), ...setup });
    const error = await call().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(RPCError);
    expect(state()).toMatchObject({ stored, sentWith: [stored], asked, told: 0 });
  });
});
