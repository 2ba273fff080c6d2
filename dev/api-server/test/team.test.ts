import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createInvitation, createTeam, rpc, signUp, startTestServer, type TestServer } from "./support";

let server: TestServer;
let owner: Awaited<ReturnType<typeof signUp>>;
let teamId: string;

beforeAll(async () => {
  server = await startTestServer();
  owner = await signUp(server, "Hannah Braun");
  teamId = createTeam(server.db, "Braun & Partner", owner.userId);
});
afterAll(() => server.stop());

describe("invitations", () => {
  it.each([
    ["a valid invitation", {}, 200, { status: "valid", accountName: "Braun & Partner", role: "member" }],
    ["a used invitation", { used: true }, 200, { status: "used" }],
    ["an expired invitation", { expiresInMs: -1000 }, 200, { status: "expired" }],
    ["a revoked invitation", { revoked: true }, 404, undefined],
  ] as const)("previews %s", async (_name, opts, status, expected) => {
    const guest = await signUp(server);
    const token = createInvitation(server.db, teamId, owner.userId, opts);
    const res = await rpc(server, "team/preview", { json: { token } }, { token: guest.token });
    expect(res.status).toBe(status);
    if (expected) {
      expect(res.body.json).toMatchObject(expected);
      expect(res.body.meta).toEqual([[1, "expiresAt"]]);
    } else {
      expect(res.body.json).toMatchObject({ code: "NOT_FOUND", message: "Diese Einladung gibt es nicht." });
    }
  });

  it("answers an unknown token with NOT_FOUND", async () => {
    const res = await rpc(server, "team/preview", { json: { token: "gibt-es-nicht" } }, { token: owner.token });
    expect(res.status).toBe(404);
    expect(res.body.json.code).toBe("NOT_FOUND");
  });

  it("needs a session to look at an invitation", async () => {
    const token = createInvitation(server.db, teamId, owner.userId);
    expect((await rpc(server, "team/preview", { json: { token } })).status).toBe(401);
  });

  it("accepts once, making the user a member, and refuses a second use", async () => {
    const guest = await signUp(server, "Moritz Krause");
    const second = await signUp(server);
    const token = createInvitation(server.db, teamId, owner.userId);

    const accepted = await rpc(server, "team/accept", { json: { token } }, { token: guest.token });
    expect(accepted).toMatchObject({ status: 200, body: { json: { accountName: "Braun & Partner" } } });
    const accounts = await rpc(server, "team/myAccounts", {}, { token: guest.token });
    expect(accounts.body.json).toContainEqual({
      accountId: teamId,
      name: "Braun & Partner",
      kind: "team",
      active: true,
    });

    const again = await rpc(server, "team/accept", { json: { token } }, { token: second.token });
    expect(again.status).toBe(409);
    expect(again.body.json.message).toContain("verwendet");
    const preview = await rpc(server, "team/preview", { json: { token } }, { token: second.token });
    expect(preview.body.json.status).toBe("used");
  });

  it("refuses an expired invitation with a message naming it", async () => {
    const guest = await signUp(server);
    const token = createInvitation(server.db, teamId, owner.userId, { expiresInMs: -1 });
    const res = await rpc(server, "team/accept", { json: { token } }, { token: guest.token });
    expect(res.status).toBe(410);
    expect(res.body.json.message).toContain("abgelaufen");
    const accounts = await rpc(server, "team/myAccounts", {}, { token: guest.token });
    expect(accounts.body.json.some((a: { kind: string }) => a.kind === "team")).toBe(false);
  });

  it("lets exactly one of two simultaneous accepts win", async () => {
    const [a, b] = await Promise.all([signUp(server), signUp(server)]);
    const raceTeam = createTeam(server.db, "Wettlauf", owner.userId);
    const token = createInvitation(server.db, raceTeam, owner.userId);
    const results = await Promise.all(
      [a, b].map((u) => rpc(server, "team/accept", { json: { token } }, { token: u!.token })),
    );
    expect(results.map((r) => r.status).sort()).toEqual([200, 409]);
    const members = server.db
      .prepare("SELECT count(*) AS n FROM account_member WHERE account_id = ?")
      .get(raceTeam) as {
      n: number;
    };
    expect(members.n).toBe(2); // the owner and the one winner
  });
});
