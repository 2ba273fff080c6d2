import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { storeMessageBatch } from "../src/whatsapp/whatsapp-store";
import { rpc, signUp, startTestServer, type Db, type TestServer } from "./support";

let server: TestServer;
beforeAll(async () => {
  server = await startTestServer();
});
afterAll(() => server.stop());

const homeOf = (db: Db, userId: string) =>
  (
    db
      .prepare(
        "SELECT a.id FROM account a JOIN account_member m ON m.account_id = a.id WHERE m.user_id = ? AND a.kind = 'personal'",
      )
      .get(userId) as { id: string }
  ).id;

function person(db: Db, home: string, name: string, contact: { email?: string; phone?: string } = {}): string {
  const id = randomUUID();
  db.prepare(
    "INSERT INTO person (id, home_account_id, display_name, created_at, updated_at) VALUES (?, ?, ?, ?, ?)",
  ).run(id, home, name, Date.now(), Date.now());
  if (contact.email)
    db.prepare("INSERT INTO person_email (id, person_id, email, is_primary) VALUES (?, ?, ?, 1)").run(
      randomUUID(),
      id,
      contact.email,
    );
  if (contact.phone)
    db.prepare("INSERT INTO person_phone (id, person_id, phone) VALUES (?, ?, ?)").run(randomUUID(), id, contact.phone);
  return id;
}

function candidate(db: Db, account: string, a: string, b: string, score = 0.91): string {
  const id = randomUUID();
  db.prepare(
    "INSERT INTO merge_candidate (id, account_id, person_a_id, person_b_id, score, reason) VALUES (?, ?, ?, ?, ?, ?)",
  ).run(id, account, a, b, score, "Gleicher Name");
  return id;
}

describe("people duplicates", () => {
  it("lists a candidate with both people and merges it into the kept person", async () => {
    const user = await signUp(server, "Dora Dublette");
    const home = homeOf(server.db, user.userId);
    const a = person(server.db, home, "Lena Vogt", { email: "lena@a.example" });
    const b = person(server.db, home, "Lena Vogt", { email: "lena@b.example", phone: "+49 170 1" });
    const id = candidate(server.db, home, a, b);

    const list = await rpc(server, "merges/list", {}, { token: user.token });
    expect(list.status).toBe(200);
    expect(list.body.json).toEqual([
      expect.objectContaining({
        id,
        score: 0.91,
        reason: "Gleicher Name",
        a: expect.objectContaining({ id: a, primaryEmail: "lena@a.example", emails: ["lena@a.example"], phones: [] }),
        b: expect.objectContaining({ id: b, phones: ["+49 170 1"], meetingsAll: 0, lastInteractionAt: null }),
      }),
    ]);

    const merged = await rpc(
      server,
      "merges/decide",
      { json: { decision: "merge", candidateId: id, keepPersonId: b } },
      { token: user.token },
    );
    expect(merged.status).toBe(200);
    const emails = server.db.prepare("SELECT email FROM person_email WHERE person_id = ? ORDER BY email").all(b);
    expect(emails).toEqual([{ email: "lena@a.example" }, { email: "lena@b.example" }]);
    expect(server.db.prepare("SELECT deleted_at IS NOT NULL AS gone FROM person WHERE id = ?").get(a)).toEqual({
      gone: 1,
    });
    expect((await rpc(server, "merges/list", {}, { token: user.token })).body.json).toEqual([]);
    expect((await rpc(server, "merges/total", {}, { token: user.token })).body.json).toEqual({ count: 0 });
  });

  it("keeps a rejected pair apart for good", async () => {
    const user = await signUp(server);
    const home = homeOf(server.db, user.userId);
    const a = person(server.db, home, "Kai Berg");
    const b = person(server.db, home, "Kai Berg");
    const id = candidate(server.db, home, a, b);
    const res = await rpc(
      server,
      "merges/decide",
      { json: { decision: "reject", candidateId: id } },
      { token: user.token },
    );
    expect(res.status).toBe(200);
    expect((await rpc(server, "merges/list", {}, { token: user.token })).body.json).toEqual([]);
    const alive = server.db.prepare("SELECT count(*) AS n FROM person WHERE id IN (?, ?) AND deleted_at IS NULL");
    expect(alive.get(a, b)).toEqual({ n: 2 });
  });

  it.each([
    ["another user's candidate", "stranger", 404],
    ["a person outside the pair as the kept one", "outsider", 400],
    ["a candidate decided before", "decided", 404],
  ] as const)("refuses %s", async (_name, kind, status) => {
    const owner = await signUp(server);
    const stranger = await signUp(server);
    const home = homeOf(server.db, owner.userId);
    const a = person(server.db, home, "Ina Roth");
    const b = person(server.db, home, "Ina Roth");
    const id = candidate(server.db, home, a, b);
    if (kind === "decided") server.db.prepare("UPDATE merge_candidate SET status = 'rejected' WHERE id = ?").run(id);
    const keep = kind === "outsider" ? person(server.db, home, "Jemand") : a;
    const res = await rpc(
      server,
      "merges/decide",
      { json: { decision: "merge", candidateId: id, keepPersonId: keep } },
      { token: kind === "stranger" ? stranger.token : owner.token },
    );
    expect(res.status).toBe(status);
    expect(
      server.db.prepare("SELECT count(*) AS n FROM person WHERE id IN (?, ?) AND deleted_at IS NULL").get(a, b),
    ).toEqual({
      n: 2,
    });
  });
});

describe("trash", () => {
  it("lists a deleted contact, keeps a sync from matching it, and lets the next sync find it after a restore", async () => {
    const user = await signUp(server, "Tina Tonne");
    const home = homeOf(server.db, user.userId);
    const id = person(server.db, home, "Paul Papier", { email: "paul@papier.example", phone: "+49 170 5550101" });
    const connection = randomUUID();
    server.db
      .prepare(
        `INSERT INTO connected_account (id, user_id, provider, status, connected_at) VALUES (?, ?, 'whatsapp', 'active', ?)`,
      )
      .run(connection, user.userId, Date.now());
    const message = (n: number) => ({
      connectedAccountId: connection,
      messages: [
        {
          externalId: `m${n}`,
          chatId: "491705550101@s.whatsapp.net",
          counterpartPhone: "+491705550101",
          direction: "inbound" as const,
          text: `Hallo ${n}`,
          kind: "text" as const,
          occurredAt: new Date().toISOString(),
        },
      ],
    });

    expect(
      (await rpc(server, "people/remove", { json: { personIds: [id] } }, { token: user.token })).body.json,
    ).toEqual({
      deleted: 1,
      refused: [],
    });
    const trash = await rpc(server, "people/deleted", {}, { token: user.token });
    expect(trash.body.json).toEqual([
      expect.objectContaining({ displayName: "Paul Papier", email: "paul@papier.example", sourceId: `person:${id}` }),
    ]);

    // The deleted number neither finds the card nor asks to be assigned again.
    storeMessageBatch(server.db, message(1));
    const identity = () =>
      server.db.prepare("SELECT person_id FROM whatsapp_identity WHERE connected_account_id = ?").get(connection);
    expect(identity()).toEqual({ person_id: null });
    const unmatched = await rpc(server, "whatsapp/listUnmatched", { json: {} }, { token: user.token });
    expect(unmatched.body.json.total).toBe(0);

    const restored = await rpc(
      server,
      "people/restore",
      { json: { suppressionIds: [trash.body.json[0].id] } },
      { token: user.token },
    );
    expect(restored.body.json).toEqual({ restored: 1, refused: [] });
    expect((await rpc(server, "people/deleted", {}, { token: user.token })).body.json).toEqual([]);
    storeMessageBatch(server.db, message(2));
    expect(identity()).toEqual({ person_id: id });
  });

  it("restores only the user's own suppressions", async () => {
    const owner = await signUp(server);
    const other = await signUp(server);
    const id = person(server.db, homeOf(server.db, owner.userId), "Olga Eigen");
    await rpc(server, "people/remove", { json: { personIds: [id] } }, { token: owner.token });
    const [entry] = (await rpc(server, "people/deleted", {}, { token: owner.token })).body.json;
    expect((await rpc(server, "people/deleted", {}, { token: other.token })).body.json).toEqual([]);
    const res = await rpc(server, "people/restore", { json: { suppressionIds: [entry.id] } }, { token: other.token });
    expect(res.body.json).toEqual({ restored: 0, refused: [{ id: entry.id, reason: "not_found" }] });
    expect(server.db.prepare("SELECT deleted_at IS NOT NULL AS gone FROM person WHERE id = ?").get(id)).toEqual({
      gone: 1,
    });
  });
});
