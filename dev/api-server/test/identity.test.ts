import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { mailboxKey, phoneKey } from "../src/identity";
import { IDENTITY_DATA_FIX } from "../src/identity/identity-schema";
import { storeMessageBatch } from "../src/whatsapp/whatsapp-store";
import {
  createTeam,
  insertCard,
  personalAccountOf,
  rpc,
  signUp,
  startTestServer,
  type CardContact,
  type TestServer,
} from "./support";

// Same person by mailbox and number, and creating a person, as every path that makes or matches
// a card sees it.

describe("mailbox and number keys", () => {
  it.each([
    ["Greta.Sommerfeld+crm@googlemail.com", "gretasommerfeld@gmail.com", "Google's second domain, dots and suffix"],
    [" Greta.Sommerfeld@GMAIL.com ", "gretasommerfeld@gmail.com", "case and blanks"],
    ["greta.sommerfeld+crm@firma.example", "greta.sommerfeld+crm@firma.example", "other domains keep both"],
  ])("mailbox %s → %s (%s)", (email, key, _reason) => {
    expect(mailboxKey(email)).toBe(key);
  });

  it.each([
    ["+49 170 1234567", "491701234567", "international with a plus"],
    ["0049 (170) 123-4567", "491701234567", "international with 00, brackets and a hyphen"],
    ["0170 1234567", "01701234567", "a national number keeps its zero: its country is unknown"],
  ])("number %s → %s (%s)", (phone, key, _reason) => {
    expect(phoneKey(phone)).toBe(key);
  });
});

let server: TestServer;
type User = Awaited<ReturnType<typeof signUp>>;
const call = (user: User, procedure: string, input: unknown) =>
  rpc(server, procedure, { json: input }, { token: user.token });

const card = (home: string, name: string, contact: CardContact = {}) => insertCard(server.db, home, name, contact);

beforeAll(async () => {
  server = await startTestServer();
});
afterAll(() => server.stop());

describe("people.create", () => {
  it("finds the user's card under another spelling of its mailbox instead of making a second", async () => {
    const user = await signUp(server, "Anna Anlegen");
    const greta = card(personalAccountOf(server.db, user.userId), "Greta Sommerfeld", {
      email: "greta.sommerfeld@gmail.com",
    });
    const res = await call(user, "people/create", {
      displayName: "Greta Sommerfeld",
      email: "Greta.Sommerfeld+crm@googlemail.com",
    });
    expect(res.body.json).toEqual({ id: greta, displayName: "Greta Sommerfeld", matched: true, claimed: false });
  });

  it("prefers the user's own card found by number to a colleague's found by address", async () => {
    const owner = await signUp(server, "Anna Nummer");
    const member = await signUp(server, "Jonas Nummer");
    const team = createTeam(server.db, "Team Nummer", owner.userId);
    server.db
      .prepare("INSERT INTO account_member (account_id, user_id, role, joined_at) VALUES (?, ?, 'member', ?)")
      .run(team, member.userId, Date.now());
    card(personalAccountOf(server.db, owner.userId), "Greta (Anna)", {
      email: "greta@nummer.example",
      shareInto: team,
    });
    const mine = card(personalAccountOf(server.db, member.userId), "Greta (Jonas)", { phone: "+49 171 5550002" });
    const res = await call(member, "people/create", {
      displayName: "Greta",
      email: "greta@nummer.example",
      phone: "0049 171 5550002",
    });
    expect(res.body.json).toEqual({ id: mine, displayName: "Greta (Jonas)", matched: true, claimed: false });
  });

  it("adds a contact the team already has as the user's own card, which is all that stays after leaving", async () => {
    const owner = await signUp(server, "Anna Team");
    const member = await signUp(server, "Jonas Team");
    const team = createTeam(server.db, "Team Gehen", owner.userId);
    server.db
      .prepare("INSERT INTO account_member (account_id, user_id, role, joined_at) VALUES (?, ?, 'member', ?)")
      .run(team, member.userId, Date.now());
    const theirs = card(personalAccountOf(server.db, owner.userId), "Greta Sommerfeld", {
      email: "greta@sommerfeld.example",
      shareInto: team,
    });

    const res = await call(member, "people/create", { displayName: "Greta S.", email: "greta@sommerfeld.example" });
    expect(res.body.json).toMatchObject({ displayName: "Greta S.", matched: true, claimed: true });
    const mine = res.body.json.id as string;
    expect(mine).not.toBe(theirs);
    // While a member, the colleague's card is the team's: readable and changeable.
    expect((await call(member, "people/get", { id: theirs })).status).toBe(200);

    expect((await call(member, "team/leave", { accountId: team })).status).toBe(200);
    expect((await call(member, "people/get", { id: theirs })).status).toBe(404);
    expect((await call(member, "people/updateProfile", { id: theirs, displayName: "Umbenannt" })).status).toBe(404);
    const list = await call(member, "people/list", { networkChannel: "all", limit: 100 });
    expect(list.body.json.map((p: { id: string }) => p.id)).toEqual([mine]);
    expect((await call(member, "people/get", { id: mine })).body.json.emails).toMatchObject([
      { email: "greta@sommerfeld.example" },
    ]);
  });
});

describe("imports match by the same keys", () => {
  it("gives a WhatsApp chat partner to the user's card whose number is written another way", async () => {
    const user = await signUp(server, "Wanda Nummer");
    const nina = card(personalAccountOf(server.db, user.userId), "Nina Nummer", { phone: "0049 (171) 555-0001" });
    const live = (await call(user, "whatsapp/createLive", {})).body.json as { connectedAccountId: string };
    storeMessageBatch(server.db, {
      connectedAccountId: live.connectedAccountId,
      messages: [
        {
          externalId: "m1",
          chatId: "491715550001@s.whatsapp.net",
          counterpartPhone: "+491715550001",
          counterpartName: "Nina",
          direction: "inbound",
          kind: "text",
          text: "Hallo",
          occurredAt: new Date().toISOString(),
        },
      ],
    });
    const messages = await call(user, "whatsapp/listMessages", { connectedAccountId: live.connectedAccountId });
    expect(messages.body.json.rows).toMatchObject([{ personId: nina }]);
  });
});

describe("rows written before the keys", () => {
  it("keeps a deleted contact by its keys and withdraws colleagues' cards from personal accounts", async () => {
    const owner = await signUp(server, "Anna Alt");
    const member = await signUp(server, "Jonas Alt");
    const team = createTeam(server.db, "Team Alt", owner.userId);
    const memberHome = personalAccountOf(server.db, member.userId);
    const theirs = card(personalAccountOf(server.db, owner.userId), "Greta Alt", { shareInto: team });
    server.db
      .prepare(
        "INSERT INTO record_share (subject_type, subject_id, account_id, shared_by, shared_at) VALUES ('person', ?, ?, ?, 0)",
      )
      .run(theirs, memberHome, member.userId);
    const suppression = randomUUID();
    server.db
      .prepare(
        `INSERT INTO person_suppression (id, account_id, source_id, keys_json, decided_by, decided_at)
         VALUES (?, ?, 'attendee:greta', ?, ?, 0)`,
      )
      .run(
        suppression,
        memberHome,
        JSON.stringify(["email:greta.alt@googlemail.com", "phone:+00491715550003"]),
        member.userId,
      );

    server.db.exec(IDENTITY_DATA_FIX);

    const keys = server.db.prepare("SELECT keys_json FROM person_suppression WHERE id = ?").get(suppression) as {
      keys_json: string;
    };
    expect(JSON.parse(keys.keys_json)).toEqual(["email:gretaalt@gmail.com", "phone:+491715550003"]);
    expect(server.db.prepare("SELECT account_id FROM record_share WHERE subject_id = ?").all(theirs)).toEqual([
      { account_id: team },
    ]);
  });
});
