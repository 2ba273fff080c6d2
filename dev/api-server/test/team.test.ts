import { randomUUID } from "node:crypto";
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

describe("team management", () => {
  it("lets the owner invite, list, revoke, and a colleague join with a fresh link", async () => {
    const boss = await signUp(server, "Berta Boss");
    const created = await rpc(server, "team/create", { json: { name: "  Studio Nord  " } }, { token: boss.token });
    expect(created.body.json).toMatchObject({ name: "Studio Nord" });
    const team = created.body.json.id as string;
    const as = { token: boss.token, headers: { "x-pylo-account": team } };

    const withMail = await rpc(server, "team/invite", { json: { email: "kollegin@firma.example" } }, as);
    const bare = await rpc(server, "team/invite", { json: {} }, as);
    expect(withMail.status).toBe(200);
    expect(withMail.body.json.token).toMatch(/^[\w-]{20,}$/);
    const invites = (await rpc(server, "team/invites", {}, as)).body.json;
    expect(invites.map((i: { id: string; email?: string }) => [i.id, i.email])).toEqual([
      [bare.body.json.id, undefined],
      [withMail.body.json.id, "kollegin@firma.example"],
    ]);

    expect((await rpc(server, "team/revokeInvite", { json: { id: withMail.body.json.id } }, as)).status).toBe(200);
    const guest = await signUp(server, "Gerd Gast");
    const revoked = await rpc(
      server,
      "team/accept",
      { json: { token: withMail.body.json.token } },
      { token: guest.token },
    );
    expect(revoked.status).toBe(404);
    const joined = await rpc(server, "team/accept", { json: { token: bare.body.json.token } }, { token: guest.token });
    expect(joined.body.json).toEqual({ accountName: "Studio Nord" });
    expect((await rpc(server, "team/invites", {}, as)).body.json).toEqual([]);

    const members = (await rpc(server, "team/members", {}, { token: guest.token })).body.json;
    expect(members).toEqual([
      { userId: boss.userId, name: "Berta Boss", email: boss.email, role: "owner", isMe: false },
      { userId: guest.userId, name: "Gerd Gast", email: guest.email, role: "member", isMe: true },
    ]);
  });

  it.each([
    ["a member inviting", "invite", 403],
    ["a member revoking", "revoke", 403],
    ["an outsider revoking", "outsider", 404],
    ["an address without a dot in its domain", "bad-mail", 400],
  ] as const)("refuses %s", async (_name, kind, status) => {
    const boss = await signUp(server);
    const member = await signUp(server);
    const outsider = await signUp(server);
    const team = createTeam(server.db, "Regeln", boss.userId);
    await rpc(
      server,
      "team/accept",
      { json: { token: createInvitation(server.db, team, boss.userId) } },
      { token: member.token },
    );
    const invite = await rpc(
      server,
      "team/invite",
      { json: {} },
      { token: boss.token, headers: { "x-pylo-account": team } },
    );
    const call = {
      invite: () => rpc(server, "team/invite", { json: {} }, { token: member.token }),
      revoke: () => rpc(server, "team/revokeInvite", { json: { id: invite.body.json.id } }, { token: member.token }),
      outsider: () =>
        rpc(server, "team/revokeInvite", { json: { id: invite.body.json.id } }, { token: outsider.token }),
      "bad-mail": () =>
        rpc(
          server,
          "team/invite",
          { json: { email: "jemand@localhost" } },
          { token: boss.token, headers: { "x-pylo-account": team } },
        ),
    }[kind];
    expect((await call()).status).toBe(status);
    // A member never sees the tokens of open invitations.
    expect((await rpc(server, "team/invites", {}, { token: member.token })).body.json).toEqual([]);
  });

  it("withdraws the leaver's shares and connection target, keeps their records, and hands the team on", async () => {
    const boss = await signUp(server, "Lea Leaver");
    const stay = await signUp(server, "Sina Bleibt");
    const team = createTeam(server.db, "Abschied", boss.userId);
    await rpc(
      server,
      "team/accept",
      { json: { token: createInvitation(server.db, team, boss.userId) } },
      { token: stay.token },
    );
    const home = (
      server.db
        .prepare(
          "SELECT a.id FROM account a JOIN account_member m ON m.account_id = a.id WHERE m.user_id = ? AND a.kind = 'personal'",
        )
        .get(boss.userId) as { id: string }
    ).id;
    const now = Date.now();
    const card = randomUUID();
    server.db
      .prepare(
        "INSERT INTO person (id, home_account_id, display_name, created_at, updated_at) VALUES (?, ?, 'Karl Karte', ?, ?)",
      )
      .run(card, home, now, now);
    const share = server.db.prepare(
      "INSERT INTO record_share (subject_type, subject_id, account_id, shared_by, shared_at) VALUES ('person', ?, ?, ?, ?)",
    );
    share.run(card, team, boss.userId, now);
    const theirs = randomUUID();
    const stayHome = (
      server.db
        .prepare(
          "SELECT a.id FROM account a JOIN account_member m ON m.account_id = a.id WHERE m.user_id = ? AND a.kind = 'personal'",
        )
        .get(stay.userId) as { id: string }
    ).id;
    server.db
      .prepare(
        "INSERT INTO person (id, home_account_id, display_name, created_at, updated_at) VALUES (?, ?, 'Sinas Karte', ?, ?)",
      )
      .run(theirs, stayHome, now, now);
    share.run(theirs, team, stay.userId, now);
    const connection = randomUUID();
    server.db
      .prepare(
        `INSERT INTO connected_account (id, user_id, provider, status, target_account_id, auto_share_contacts, connected_at)
         VALUES (?, ?, 'google', 'active', ?, 1, ?)`,
      )
      .run(connection, boss.userId, team, now);

    const left = await rpc(server, "team/leave", { json: { accountId: team } }, { token: boss.token });
    expect(left.body.json).toEqual({ left: team });
    const shared = server.db.prepare("SELECT subject_id FROM record_share WHERE account_id = ?").all(team);
    expect(shared).toEqual([{ subject_id: theirs }]);
    expect(server.db.prepare("SELECT deleted_at FROM person WHERE id = ?").get(card)).toEqual({ deleted_at: null });
    expect(
      server.db
        .prepare("SELECT target_account_id, auto_share_contacts FROM connected_account WHERE id = ?")
        .get(connection),
    ).toEqual({ target_account_id: null, auto_share_contacts: 0 });
    const members = (await rpc(server, "team/members", {}, { token: stay.token })).body.json;
    expect(members).toEqual([expect.objectContaining({ userId: stay.userId, role: "owner" })]);
    const again = await rpc(server, "team/leave", { json: { accountId: team } }, { token: boss.token });
    expect(again.status).toBe(403);
  });
});

describe("an invitation holds while its creator owns the team", () => {
  /** A fresh team with an owner and a member, and a link the owner made. */
  async function team() {
    const boss = await signUp(server, "Greta Hoff");
    const member = await signUp(server, "Ole Sander");
    const id = createTeam(server.db, `Team ${randomUUID().slice(0, 6)}`, boss.userId);
    server.db
      .prepare("INSERT INTO account_member (account_id, user_id, role, joined_at) VALUES (?, ?, 'member', ?)")
      .run(id, member.userId, Date.now());
    return { id, boss, member, token: createInvitation(server.db, id, boss.userId) };
  }
  const accept = (link: string, as: string) => rpc(server, "team/accept", { json: { token: link } }, { token: as });
  const invites = async (as: string, accountId: string) =>
    (await rpc(server, "team/invites", {}, { token: as, headers: { "x-pylo-account": accountId } })).body.json;

  it("leaves a link a member of the team opens unused, for whom it was meant", async () => {
    const t = await team();
    expect((await accept(t.token, t.member.token)).status).toBe(200);
    const guest = await signUp(server);
    expect((await accept(t.token, guest.token)).status).toBe(200);
    const roles = server.db.prepare("SELECT user_id, role FROM account_member WHERE account_id = ?").all(t.id);
    expect(roles).toContainEqual({ user_id: guest.userId, role: "member" });
  });

  it.each([
    [
      "its creator was made a member",
      (db: TestServer["db"], t: Awaited<ReturnType<typeof team>>) =>
        db
          .prepare("UPDATE account_member SET role = 'member' WHERE account_id = ? AND user_id = ?")
          .run(t.id, t.boss.userId),
    ],
    [
      "its creator left the team (and could otherwise come back with it)",
      async (_db: TestServer["db"], t: Awaited<ReturnType<typeof team>>) =>
        expect((await rpc(server, "team/leave", { json: { accountId: t.id } }, { token: t.boss.token })).status).toBe(
          200,
        ),
    ],
  ])("stops working once %s", async (_reason, change) => {
    const t = await team();
    await change(server.db, t);
    const members = () => server.db.prepare("SELECT count(*) AS n FROM account_member WHERE account_id = ?").get(t.id);
    const before = members();
    for (const who of [t.boss, await signUp(server)]) {
      expect((await rpc(server, "team/preview", { json: { token: t.token } }, { token: who.token })).status).toBe(404);
      expect((await accept(t.token, who.token)).status).toBe(404);
    }
    expect(members()).toEqual(before);
  });

  it("closes a team everybody left: no link lets anybody in any more", async () => {
    const t = await team();
    await rpc(server, "team/leave", { json: { accountId: t.id } }, { token: t.boss.token });
    // The member owns the team now; the link of the owner who left is not among its invitations.
    expect(await invites(t.member.token, t.id)).toEqual([]);
    const own = await rpc(
      server,
      "team/invite",
      { json: {} },
      { token: t.member.token, headers: { "x-pylo-account": t.id } },
    );
    await rpc(server, "team/leave", { json: { accountId: t.id } }, { token: t.member.token });
    const guest = await signUp(server);
    for (const link of [t.token, own.body.json.token]) expect((await accept(link, guest.token)).status).toBe(404);
  });
});
