import fs from "node:fs";
import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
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

// The activity procedures of a person's profile and the creation of a person, against a real
// server. "me" shares team T with "colleague"; "stranger" shares nothing with them.

let server: TestServer;
type User = Awaited<ReturnType<typeof signUp>>;
const users = {} as Record<"me" | "colleague" | "stranger", User>;
const homes = {} as Record<keyof typeof users, string>;
let team: string;

const call = (who: keyof typeof users, procedure: string, input: unknown) =>
  rpc(server, procedure, { json: input }, { token: users[who].token });

const card = (name: string, home: string, contact: CardContact = {}) =>
  insertCard(server.db, home, name, { sharedBy: users.me.userId, ...contact });

function interactions(personId: string, userId: string, count: number, start = Date.now()) {
  const insert = server.db.prepare(
    "INSERT INTO interaction (id, person_id, user_id, kind, direction, subject, occurred_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
  );
  for (let i = 0; i < count; i++) {
    insert.run(
      randomUUID(),
      personId,
      userId,
      i % 2 ? "email" : "meeting",
      i % 2 ? "inbound" : null,
      `#${i}`,
      start - i * 60_000,
    );
  }
}

beforeAll(async () => {
  server = await startTestServer();
  users.me = await signUp(server, "Anna Aktiv");
  users.colleague = await signUp(server, "Kollegin Karla");
  users.stranger = await signUp(server, "Fremder Fritz");
  for (const key of Object.keys(users) as (keyof typeof users)[])
    homes[key] = personalAccountOf(server.db, users[key].userId);
  team = createTeam(server.db, "Team T", users.me.userId);
  server.db
    .prepare("INSERT INTO account_member (account_id, user_id, role, joined_at) VALUES (?, ?, 'member', ?)")
    .run(team, users.colleague.userId, Date.now());
});
afterAll(() => server.stop());

describe("people.conversation", () => {
  it("grows by pages from offset 0, newest first, and shows only the user's own interactions", async () => {
    const person = card("Paula Paging", homes.me, { shareInto: team });
    interactions(person, users.me.userId, 120);
    interactions(person, users.colleague.userId, 5);
    for (const [limit, shown] of [
      [50, 50],
      [100, 100],
      [150, 120],
    ]) {
      const res = await call("me", "people/conversation", { personId: person, limit, offset: 0 });
      expect(res.status).toBe(200);
      expect(res.body.json.total).toBe(120);
      expect(res.body.json.rows).toHaveLength(shown);
    }
    const rows = (await call("me", "people/conversation", { personId: person, limit: 3 })).body.json.rows;
    expect(rows.map((r: { subject: string }) => r.subject)).toEqual(["#0", "#1", "#2"]);
    expect(rows[0]).toMatchObject({ kind: "meeting", direction: null, text: null, messageKind: null });
    expect((await call("colleague", "people/conversation", { personId: person })).body.json.total).toBe(5);
  });

  it("lets the limit reach far beyond a page, but not without bound", async () => {
    const person = card("Lara Limit", homes.me);
    expect((await call("me", "people/conversation", { personId: person, limit: 5000 })).status).toBe(200);
    expect((await call("me", "people/conversation", { personId: person, limit: 5001 })).status).toBe(400);
  });
});

describe("whatsapp.importChatExport", () => {
  const fixture = (name: string) => fs.readFileSync(new URL(`./fixtures/${name}`, import.meta.url), "utf8");
  const conversationOf = async (personId: string) =>
    (await call("me", "people/conversation", { personId, limit: 100 })).body.json.rows as {
      direction: string;
      occurredAt: string;
      text: string | null;
      messageKind: string;
    }[];

  it("turns an export into messages of both sides, and adds nothing when the same file comes again", async () => {
    const person = card("Miriam Import", homes.me);
    const input = {
      personId: person,
      text: fixture("chat-iphone-de.txt"),
      ownName: "anna becker",
      timeZone: "Europe/Berlin",
    };
    expect((await call("me", "whatsapp/importChatExport", input)).body.json).toEqual({ created: 7 });
    expect((await call("me", "whatsapp/importChatExport", input)).body.json).toEqual({ created: 0 });

    const rows = await conversationOf(person);
    expect(rows).toHaveLength(7);
    // The people list's figures count the imported messages, and keep counting later ones.
    const meetings = () =>
      (
        server.db
          .prepare("SELECT meetings FROM network_row WHERE person_id = ? AND account_id = ?")
          .get(person, homes.me) as { meetings: number } | undefined
      )?.meetings;
    expect(meetings()).toBe(7);
    interactions(person, users.me.userId, 1);
    expect(meetings()).toBe(8);
    const oldest = rows.at(-1)!;
    expect(oldest).toMatchObject({ direction: "outbound", text: "Hallo Miriam, hast du morgen Zeit?" });
    expect(new Date(oldest.occurredAt).toISOString()).toBe("2024-03-02T08:15:02.000Z");
    expect(rows.find((r) => r.messageKind === "image")).toMatchObject({ direction: "inbound", text: null });
    // The two equal messages in the same second both count, once each.
    expect(rows.filter((r) => r.text === "Dir auch 🌙")).toHaveLength(2);
  });

  it("adds only the new messages of a later, longer export of the same chat", async () => {
    const person = card("Miriam Später", homes.me);
    const text = fixture("chat-android-en.txt");
    const firstPart = text.split("\n").slice(0, 4).join("\n");
    const input = { personId: person, ownName: "Anna Becker" };
    expect((await call("me", "whatsapp/importChatExport", { ...input, text: firstPart })).body.json.created).toBe(2);
    expect((await call("me", "whatsapp/importChatExport", { ...input, text })).body.json.created).toBe(4);
  });

  it("keeps no text when asked not to", async () => {
    const person = card("Miriam Ohne Text", homes.me);
    const input = {
      personId: person,
      text: fixture("chat-android-en.txt"),
      ownName: "Anna Becker",
      storeMessageText: false,
    };
    expect((await call("me", "whatsapp/importChatExport", input)).body.json.created).toBe(6);
    expect((await conversationOf(person)).every((r) => r.text === null)).toBe(true);
  });

  it.each([
    ["a file without messages", "Hallo, das ist kein Export.", "Anna", /keine Nachrichten/],
    [
      "a group chat",
      "01.02.24, 10:00 - Anna: a\n01.02.24, 10:01 - Bea: b\n01.02.24, 10:02 - Cem: c",
      "Anna",
      /mehrere Gesprächspartner \(Bea, Cem\)/,
    ],
    [
      "an own name that is not in the file",
      "01.02.24, 10:00 - Bea: a\n01.02.24, 10:01 - Cem: b",
      "Anna",
      /Absender sind: Bea, Cem/,
    ],
  ])("refuses %s with a message saying why", async (_reason, text, ownName, message) => {
    const person = card("Miriam Fehler", homes.me);
    const res = await call("me", "whatsapp/importChatExport", { personId: person, text, ownName });
    expect(res.status).toBe(400);
    expect(res.body.json.message).toMatch(message);
    expect((await conversationOf(person)).length).toBe(0);
  });

  it("takes the largest allowed text in characters that are several bytes long", async () => {
    const person = card("Miriam Groß", homes.me);
    const line = (i: number) =>
      `01.02.24, 10:${String(i % 60).padStart(2, "0")} - Anna: Grüße aus Köln ☀ ${"ä€".repeat(20)} ${i}\n`;
    let text = "";
    for (let i = 0; text.length + line(i).length <= 5_000_000; i++) text += line(i);
    const res = await call("me", "whatsapp/importChatExport", { personId: person, text, ownName: "Anna" });
    expect(res.status).toBe(200);
    expect(res.body.json.created).toBeGreaterThan(50_000);
    const tooLong = await call("me", "whatsapp/importChatExport", {
      personId: person,
      text: text + "x".repeat(5_000_001 - text.length),
      ownName: "Anna",
    });
    expect(tooLong.status).toBe(400);
  });
});

describe("people.create", () => {
  it("creates a person in the user's own network", async () => {
    const res = await call("me", "people/create", {
      displayName: "Neu Angelegt",
      email: "neu@angelegt.example",
      phone: "+49 30 1234567",
    });
    expect(res.body.json).toMatchObject({ displayName: "Neu Angelegt", matched: false, claimed: false });
    const person = server.db.prepare("SELECT home_account_id FROM person WHERE id = ?").get(res.body.json.id) as {
      home_account_id: string;
    };
    expect(person.home_account_id).toBe(homes.me);
  });

  it.each([
    ["an address already in the network", { email: "Schon@Da.example" }, "own", { matched: true, claimed: false }],
    ["a team's card by address", { email: "team@karte.example" }, "team", { matched: true, claimed: true }],
    [
      "a team's card by number, written differently",
      { phone: "+49 (40) 555-0199" },
      "team",
      { matched: true, claimed: true },
    ],
    [
      "another user's card the user cannot see",
      { email: "fremd@karte.example" },
      "new",
      { matched: false, claimed: false },
    ],
    ["a short number of a visible card", { phone: "0199" }, "new", { matched: false, claimed: false }],
  ] as const)("with %s", async (_reason, contact, expected, flags) => {
    const own = card("Schon Da", homes.me, { email: "schon@da.example" });
    const teamCard = card("Team Karte", homes.colleague, {
      shareInto: team,
      email: "team@karte.example",
      phone: "+49 40 5550199",
    });
    card("Fremde Karte", homes.stranger, { email: "fremd@karte.example", phone: "0199" });
    card("Kurz Nummer", homes.me, { phone: "0199" });
    const res = await call("me", "people/create", { displayName: "Eingetippt", ...contact });
    expect(res.status).toBe(200);
    expect(res.body.json).toMatchObject(flags);
    if (expected === "own") expect(res.body.json).toMatchObject({ id: own, displayName: "Schon Da" });
    if (expected === "team") {
      // The user's network gains a card of their own; the team's card stays where it is.
      const mine = res.body.json.id;
      expect(mine).not.toBe(teamCard);
      expect(server.db.prepare("SELECT home_account_id AS home FROM person WHERE id = ?").get(mine)).toEqual({
        home: homes.me,
      });
      expect(server.db.prepare("SELECT account_id FROM record_share WHERE subject_id = ?").all(teamCard)).toEqual([
        { account_id: team },
      ]);
      // Asked again, the own card is found.
      expect((await call("me", "people/create", { displayName: "Eingetippt", ...contact })).body.json).toMatchObject({
        id: mine,
        matched: true,
        claimed: false,
      });
    }
    if (expected === "new") expect(res.body.json.displayName).toBe("Eingetippt");
    server.db
      .prepare(
        "DELETE FROM person WHERE display_name IN ('Schon Da', 'Team Karte', 'Fremde Karte', 'Kurz Nummer', 'Eingetippt')",
      )
      .run();
  });

  it.each([
    ["an empty name", { displayName: "" }],
    ["an address the contract's rule refuses", { displayName: "A B", email: "a b@c.de" }],
    ["a phone of two characters", { displayName: "A B", phone: "12" }],
  ])("refuses %s", async (_reason, input) => {
    expect((await call("me", "people/create", input)).status).toBe(400);
  });
});

describe("me.teamRelations", () => {
  it("lists who among the card's audience met the person, the user first", async () => {
    const shared = card("Tanja Team", homes.me, { shareInto: team });
    interactions(shared, users.me.userId, 2);
    interactions(shared, users.colleague.userId, 3, Date.now() - 200 * 86_400_000);
    interactions(shared, users.stranger.userId, 4);
    const res = await call("me", "me/teamRelations", { personId: shared });
    expect(
      res.body.json.map((r: { name: string; isMe: boolean; meetingsAll: number; meetings90: number }) => [
        r.name,
        r.isMe,
        r.meetingsAll,
        r.meetings90,
      ]),
    ).toEqual([
      ["Anna Aktiv", true, 2, 2],
      ["Kollegin Karla", false, 3, 0],
    ]);
  });

  it("keeps a card that lives only in the user's own network to the user", async () => {
    const own = card("Olga Eigen", homes.me);
    interactions(own, users.me.userId, 1);
    interactions(own, users.colleague.userId, 1);
    const res = await call("me", "me/teamRelations", { personId: own });
    expect(res.body.json.map((r: { isMe: boolean }) => r.isMe)).toEqual([true]);
  });
});

describe("LinkedIn address and enrichment", () => {
  it.each([
    ["http", "http://www.linkedin.com/in/anna"],
    ["a script address", "javascript:alert(1)//www.linkedin.com/in/anna"],
    ["another site", "https://www.linkedin.com.example/in/anna"],
    ["user info before the host", "https://www.linkedin.com@example.com/in/anna"],
    ["a company page", "https://www.linkedin.com/company/nordlicht"],
  ])("refuses %s", async (_reason, url) => {
    const person = card("Lina Link", homes.me);
    expect((await call("me", "linkedin/setPersonLink", { personId: person, url })).status).toBe(400);
  });

  it("stores a profile address, trimmed, and removes it with null", async () => {
    const person = card("Lina Link", homes.me);
    const stored = () =>
      (server.db.prepare("SELECT linkedin_url FROM person WHERE id = ?").get(person) as { linkedin_url: string | null })
        .linkedin_url;
    await call("me", "linkedin/setPersonLink", { personId: person, url: "  https://de.linkedin.com/in/lina-link/  " });
    expect(stored()).toBe("https://de.linkedin.com/in/lina-link/");
    await call("me", "linkedin/setPersonLink", { personId: person, url: null });
    expect(stored()).toBeNull();
  });

  it("queues the profile of a connection once, answers not connected for others, and needs a LinkedIn connection", async () => {
    const person = card("Erik Enrich", homes.me);
    const other = card("Nora Nicht", homes.me);
    await call("me", "linkedin/setPersonLink", { personId: person, url: "https://www.linkedin.com/in/Erik-Enrich" });
    await call("me", "linkedin/setPersonLink", { personId: other, url: "https://www.linkedin.com/in/nora-nicht" });

    const before = await call("me", "linkedin/enrichPerson", { personId: person });
    expect(before.status).toBe(412);
    expect(before.body.json.message).toMatch(/LinkedIn ist nicht verbunden/);

    const { connectedAccountId } = (await call("me", "linkedin/createLive", {})).body.json;
    server.db
      .prepare(
        `INSERT INTO linkedin_staging (id, connected_account_id, external_id, vanity_name, discovered_at, updated_at)
         VALUES (?, ?, 'urn:li:fsd_profile:ERIK', 'erik-enrich', 0, 0)`,
      )
      .run(randomUUID(), connectedAccountId);
    expect((await call("me", "linkedin/enrichPerson", { personId: other })).body.json).toEqual({ notConnected: true });
    expect((await call("me", "linkedin/enrichPerson", { personId: person })).body.json).toEqual({
      notConnected: false,
    });
    expect((await call("me", "linkedin/enrichPerson", { personId: person })).body.json).toEqual({
      notConnected: false,
    });
    const tasks = server.db
      .prepare(
        "SELECT payload_json FROM sync_task WHERE connected_account_id = ? AND kind = 'enrich_profile' AND status = 'pending'",
      )
      .all(connectedAccountId) as { payload_json: string }[];
    expect(tasks.map((t) => JSON.parse(t.payload_json))).toEqual([
      { profileUrn: "urn:li:fsd_profile:ERIK", vanityName: "erik-enrich" },
    ]);
    const staging = server.db
      .prepare("SELECT person_id FROM linkedin_staging WHERE connected_account_id = ?")
      .get(connectedAccountId) as { person_id: string };
    expect(staging.person_id).toBe(person);
  });

  it("checks an address stored before the rule again before enriching", async () => {
    const person = card("Alt Adresse", homes.me);
    server.db.prepare("UPDATE person SET linkedin_url = 'javascript:alert(1)' WHERE id = ?").run(person);
    expect((await call("me", "linkedin/enrichPerson", { personId: person })).status).toBe(400);
  });
});

describe("access", () => {
  it.each([
    ["people/conversation", (id: string) => ({ personId: id })],
    ["me/teamRelations", (id: string) => ({ personId: id })],
    ["linkedin/setPersonLink", (id: string) => ({ personId: id, url: null })],
    ["linkedin/enrichPerson", (id: string) => ({ personId: id })],
    ["whatsapp/importChatExport", (id: string) => ({ personId: id, text: "01.02.24, 10:00 - A: x", ownName: "A" })],
  ])(
    "%s: another user's card is unknown, an unknown id too, and nobody signed out gets in",
    async (procedure, input) => {
      const foreign = card("Fremd", homes.stranger);
      expect((await call("me", procedure, input(foreign))).status).toBe(404);
      expect((await call("me", procedure, input(randomUUID()))).status).toBe(404);
      expect((await rpc(server, procedure, { json: input(foreign) })).status).toBe(401);
    },
  );

  it("keeps the communication of a person seen only through a shared list from the user", async () => {
    const person = card("Listen Person", homes.colleague);
    interactions(person, users.colleague.userId, 2);
    const list = randomUUID();
    const now = Date.now();
    server.db
      .prepare(
        `INSERT INTO list (id, home_account_id, owner_user_id, name, subject_type, kind, created_at, updated_at)
         VALUES (?, ?, ?, 'Geteilte Liste', 'person', 'static', ?, ?)`,
      )
      .run(list, homes.colleague, users.colleague.userId, now, now);
    server.db
      .prepare("INSERT INTO list_member (list_id, subject_id, added_at) VALUES (?, ?, ?)")
      .run(list, person, now);
    server.db
      .prepare(
        "INSERT INTO record_share (subject_type, subject_id, account_id, shared_by, shared_at) VALUES ('list', ?, ?, ?, ?)",
      )
      .run(list, team, users.colleague.userId, now);
    expect((await call("me", "people/conversation", { personId: person })).status).toBe(403);
    expect((await call("me", "me/teamRelations", { personId: person })).body.json).toEqual([]);
    const text = "01.02.24, 10:00 - Anna: a";
    expect((await call("me", "whatsapp/importChatExport", { personId: person, text, ownName: "Anna" })).status).toBe(
      403,
    );
    expect((await call("me", "linkedin/setPersonLink", { personId: person, url: null })).status).toBe(403);
  });
});
