import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { call, card, company, list, ok, startProfileWorld, type ProfileWorld } from "./person-fixture";

// people.get: the whole record of the profile page, and who may read it at which level.

let world: ProfileWorld;
beforeAll(async () => {
  world = await startProfileWorld();
});
afterAll(() => world.server.stop());

const DAY = 86_400_000;

function meeting(personId: string, userId: string, at: number, kind = "meeting", subject: string | null = null) {
  world.server.db
    .prepare(
      "INSERT INTO interaction (id, person_id, user_id, kind, direction, subject, occurred_at) VALUES (?, ?, ?, ?, NULL, ?, ?)",
    )
    .run(randomUUID(), personId, userId, kind, subject, at);
}

describe("people.get", () => {
  it("answers the full record of an own card", async () => {
    const { db } = world.server;
    const owner = world.users.owner.userId;
    const id = card(world, {
      name: "Paula Profil",
      home: world.homes.owner,
      origin: "google",
      emails: ["paula@profil.example", "paula.privat@mail.example"],
      phones: ["+49 30 123456"],
    });
    db.prepare("UPDATE person SET location = 'Berlin', birthday = '1988-04-02', met_note = 'Messe' WHERE id = ?").run(
      id,
    );
    const firm = company(world, world.homes.owner, "Profil GmbH", "profil.example");
    db.prepare(
      `INSERT INTO employment (id, person_id, company_id, title, started_on, ended_on, is_current) VALUES
       ('st-now', @id, @firm, 'CTO', '2020-01', NULL, 1),
       ('st-old', @id, NULL, 'Entwicklerin', '2012', '2019-12', 0)`,
    ).run({ id, firm });
    db.prepare("UPDATE employment SET company_name = 'Altfirma' WHERE id = 'st-old'").run();
    db.prepare("INSERT INTO relationship (person_id, user_id, score) VALUES (?, ?, 71)").run(id, owner);
    const now = Date.now();
    meeting(id, owner, now - 2 * DAY, "meeting", "Kennenlernen");
    meeting(id, owner, now - 200 * DAY, "email");
    const other = card(world, { name: "Otto Mitbesprechung", home: world.homes.owner });
    meeting(other, owner, now - 2 * DAY);
    list(world, "Investoren", [id]);

    const person = await ok(world, "owner", "people/get", { id });
    expect(person).toMatchObject({
      id,
      displayName: "Paula Profil",
      primaryEmail: "paula@profil.example",
      phones: [{ phone: "+49 30 123456", type: null }],
      meetingsAll: 2,
      meetings90: 1,
      score: 71,
      birthday: "1988-04-02",
      metNote: "Messe",
      introducedBy: null,
      accessLevel: "full",
      sources: [{ kind: "account", userId: owner, name: "Olga Owner" }],
      connections: [{ id: other, name: "Otto Mitbesprechung", sharedMeetings: 1 }],
      counts: { timeline: 3, notes: 0, files: 0 },
    });
    expect(person.emails.map((e: { isPrimary: boolean }) => e.isPrimary)).toEqual([true, false]);
    expect(person.facts).toEqual({
      role: "CTO",
      location: "Berlin",
      companies: [
        {
          id: "st-now",
          name: "Profil GmbH",
          companyLocalId: firm,
          role: "CTO",
          description: null,
          since: "2020-01",
          until: null,
          current: true,
          manual: false,
        },
        {
          id: "st-old",
          name: "Altfirma",
          companyLocalId: null,
          role: "Entwicklerin",
          description: null,
          since: "2012",
          until: "2019-12",
          current: false,
          manual: false,
        },
      ],
    });
    expect(person.recentInteractions.map((i: { subject: string | null }) => i.subject)).toEqual(["Kennenlernen", null]);
    expect(person.timelineEvents).toMatchObject([{ kind: "list_entry.added", listName: "Investoren", from: null }]);
  });

  it("records list entries, stage moves and exits for the timeline", async () => {
    const { db } = world.server;
    const id = card(world, { name: "Timo Timeline", home: world.homes.owner });
    const listId = list(world, "Pipeline", [id]);
    const stage = (name: string, position: number) => {
      const stageId = randomUUID();
      db.prepare("INSERT INTO list_stage (id, list_id, name, position, created_at) VALUES (?, ?, ?, ?, 0)").run(
        stageId,
        listId,
        name,
        position,
      );
      return stageId;
    };
    const [lead, won] = [stage("Lead", 1), stage("Gewonnen", 2)];
    db.prepare("INSERT INTO list_stage_assignment (list_id, subject_id, stage_id, entered_at) VALUES (?, ?, ?, ?)").run(
      listId,
      id,
      lead,
      Date.now() + 1000,
    );
    db.prepare(
      "UPDATE list_stage_assignment SET stage_id = ?, entered_at = ? WHERE list_id = ? AND subject_id = ?",
    ).run(won, Date.now() + 2000, listId, id);
    db.prepare("DELETE FROM list_member WHERE list_id = ? AND subject_id = ?").run(listId, id);
    const events = (await ok(world, "owner", "people/get", { id })).timelineEvents as {
      kind: string;
      from: string | null;
      to: string | null;
    }[];
    expect(events.map((e) => [e.kind, e.from, e.to]).sort()).toEqual(
      [
        ["list_entry.added", null, null],
        ["list_entry.removed", null, null],
        ["list_entry.status_changed", "Lead", "Gewonnen"],
        ["list_entry.status_changed", null, "Lead"],
      ].sort(),
    );
  });

  it("shows a card seen only through a shared list as restricted: what the list shows, nothing of its owner's", async () => {
    const { db } = world.server;
    const { owner, colleague } = world.users;
    const id = card(world, {
      name: "Rita Restriktiv",
      home: world.homes.owner,
      emails: ["rita@r.example"],
      phones: ["+49 40 555123"],
    });
    db.prepare(
      `UPDATE person SET location = 'Hamburg', role = 'Einkauf', birthday = '1979-09-09', met_note = 'Segelclub',
         introduced_by = 'Tom', linkedin_url = 'https://www.linkedin.com/in/rita' WHERE id = ?`,
    ).run(id);
    // The colleague once saw the card whole and kept an attribute of his own on it.
    const field = randomUUID();
    db.prepare(
      `INSERT INTO custom_field (id, account_id, subject_type, scope, key, label, data_type, created_by, created_at)
       VALUES (?, ?, 'person', 'record', 'budget', 'Budget', 'text', ?, 0)`,
    ).run(field, world.homes.colleague, colleague.userId);
    db.prepare(
      "INSERT INTO custom_field_value (field_id, subject_id, list_id, value, updated_by, updated_at) VALUES (?, ?, '', 'hoch', ?, 0)",
    ).run(field, id, colleague.userId);
    meeting(id, owner.userId, Date.now() - DAY, "email", "Angebot");
    list(world, "Geteilte Liste", [id], world.teamId);
    // A team list the colleague reads, but which does not show the owner's private card.
    list(world, "Teamliste ohne Rita", [id], undefined, world.teamId);
    const person = await ok(world, "colleague", "people/get", { id });
    expect(person).toMatchObject({
      accessLevel: "restricted",
      can: { edit: false, claim: false },
      displayName: "Rita Restriktiv",
      facts: { role: "Einkauf", location: "Hamburg" },
      sources: [
        { kind: "created", userId: owner.userId },
        { kind: "list", userId: owner.userId, name: "Olga Owner" },
      ],
      timelineEvents: [{ kind: "list_entry.added", listName: "Geteilte Liste" }],
    });
    // Each kept with the owner: contact details, their notes, attributes and communication.
    const kept: [field: string, reason: string][] = [
      ["primaryEmail", "an address is a contact detail of the owner's mailbox"],
      ["emails", "same"],
      ["phones", "a contact detail"],
      ["birthday", "personal, not shown on the list page"],
      ["metNote", "the owner's note"],
      ["introducedBy", "the owner's note"],
      ["linkedinUrl", "a contact channel, not shown on the list page"],
      ["recordFields", "attributes can be set only on cards seen whole; the owner's stay with the owner"],
      ["recentInteractions", "communication"],
      ["connections", "derived from the owner's meetings"],
    ];
    for (const [key, reason] of kept) {
      expect(
        person[key] === null || (Array.isArray(person[key]) && person[key].length === 0),
        `${key}: ${reason}`,
      ).toBe(true);
    }
  });

  it("reads a card through a list only while that list shows it", async () => {
    const { db } = world.server;
    const { owner, stranger } = world.users;
    // A third team the owner shares lists into, with the stranger in it.
    const third = randomUUID();
    db.prepare(
      "INSERT INTO account (id, name, kind, created_by, created_at) VALUES (?, 'Drittes Team', 'team', ?, 0)",
    ).run(third, owner.userId);
    db.prepare("INSERT INTO account_member (account_id, user_id, role, joined_at) VALUES (?, ?, 'member', 0)").run(
      third,
      stranger.userId,
    );
    const cases: [reason: string, make: () => { id: string; reader: "colleague" | "stranger" }, status: number][] = [
      [
        "a card at home where the list is: the list page shows it",
        () => {
          const id = card(world, { name: "Gezeigt", home: world.homes.owner });
          list(world, "Zeigt", [id], world.teamId);
          return { id, reader: "colleague" };
        },
        200,
      ],
      [
        "a card of someone else's on the owner's list: the list page hides it",
        () => {
          const id = card(world, { name: "Versteckt", home: world.homes.stranger });
          list(world, "Versteckt", [id], world.teamId);
          return { id, reader: "colleague" };
        },
        404,
      ],
      [
        "a team list holding the owner's private card, shared into a third team",
        () => {
          const id = card(world, { name: "Privat", home: world.homes.owner });
          list(world, "Teamliste", [id], third, world.teamId);
          return { id, reader: "stranger" };
        },
        404,
      ],
      [
        "the same team list once the card is shared into the team",
        () => {
          const id = card(world, {
            name: "Teamkarte",
            home: world.homes.owner,
            sharedInto: [{ account: world.teamId, by: owner.userId }],
          });
          list(world, "Teamliste 2", [id], third, world.teamId);
          return { id, reader: "stranger" };
        },
        200,
      ],
    ];
    for (const [reason, make, status] of cases) {
      const { id, reader } = make();
      const res = await call(world, reader, "people/get", { id });
      expect(res.status, reason).toBe(status);
      // The other reads of the profile follow the same rule.
      expect((await call(world, reader, "me/teamRelations", { personId: id })).status, reason).toBe(status);
    }
  });

  it("shows an interaction's subject only to the user whose mailbox it came from", async () => {
    const { owner, colleague } = world.users;
    const id = card(world, {
      name: "Sina Subjekt",
      home: world.homes.owner,
      sharedInto: [{ account: world.teamId, by: owner.userId }],
    });
    const now = Date.now();
    meeting(id, owner.userId, now - DAY, "email", "Vertrag Q3");
    meeting(id, colleague.userId, now - 2 * DAY, "email", "Gehaltsfrage");
    meeting(id, owner.userId, now - 3 * DAY, "meeting", "Mittagessen");
    const rows: [reader: "owner" | "colleague", expected: (string | null)[], reason: string][] = [
      ["owner", ["Vertrag Q3", null, "Mittagessen"], "own subjects; the colleague's e-mail stays in his mailbox"],
      ["colleague", [null, "Gehaltsfrage", null], "his own subject only, the owner's e-mail and meeting stay hers"],
    ];
    for (const [reader, expected, reason] of rows) {
      const person = await ok(world, reader, "people/get", { id });
      expect(
        person.recentInteractions.map((i: { subject: string | null }) => i.subject),
        reason,
      ).toEqual(expected);
      // The conversation tab follows the same rule: only the reader's own, with their subjects.
      const talk = await ok(world, reader, "people/conversation", { personId: id, limit: 50, offset: 0 });
      const own = expected.filter((subject) => subject !== null);
      expect(talk.rows.map((r: { subject: string | null }) => r.subject).filter(Boolean), reason).toEqual(own);
    }
  });

  it("tells what the user may do with the person", async () => {
    const { owner } = world.users;
    const own = card(world, { name: "Eigen", home: world.homes.owner });
    const shared = card(world, {
      name: "Geteilt",
      home: world.homes.owner,
      sharedInto: [{ account: world.teamId, by: owner.userId }],
    });
    const viaList = card(world, { name: "Über Liste", home: world.homes.owner });
    list(world, "Nur Liste", [viaList], world.teamId);
    const rows: [reader: "owner" | "colleague", id: string, can: object, reason: string][] = [
      ["owner", own, { edit: true, delete: true, share: true, merge: true, claim: true }, "the owner's own card"],
      [
        "colleague",
        shared,
        { edit: true, delete: false, share: false, merge: false, claim: true },
        "a card shared into the colleague's team: edited and claimed, not given up",
      ],
      [
        "colleague",
        viaList,
        { edit: false, delete: false, share: false, merge: false, claim: false },
        "seen only through a shared list: every change is refused",
      ],
    ];
    for (const [reader, id, can, reason] of rows) {
      expect((await ok(world, reader, "people/get", { id })).can, reason).toEqual(can);
    }
    // What `can` denies is refused by the server too.
    const refused = await call(world, "colleague", "people/updateProfile", { id: viaList, displayName: "Neu" });
    expect(refused.status).toBe(403);
    expect((await call(world, "colleague", "me/claim", { personId: viaList })).status).toBe(403);
  });

  it("counts a shared card's activity of the team that sees it, and names who shared it", async () => {
    const { owner, colleague } = world.users;
    const id = card(world, {
      name: "Tanja Teamkarte",
      home: world.homes.colleague,
      sharedInto: [{ account: world.teamId, by: colleague.userId }],
    });
    meeting(id, colleague.userId, Date.now() - DAY);
    meeting(id, owner.userId, Date.now() - 3 * DAY);
    const person = await ok(world, "owner", "people/get", { id });
    expect(person).toMatchObject({
      accessLevel: "full",
      meetingsAll: 2,
      sources: [
        { kind: "created", userId: colleague.userId },
        { kind: "shared", userId: colleague.userId },
      ],
    });
  });

  it.each([
    ["an unknown id", () => randomUUID(), "owner"],
    [
      "another user's card that reaches them in no way",
      () => card(world, { name: "X", home: world.homes.owner }),
      "stranger",
    ],
    [
      "a card in the trash",
      () => {
        const id = card(world, { name: "Gelöscht", home: world.homes.owner });
        world.server.db.prepare("UPDATE person SET deleted_at = 1 WHERE id = ?").run(id);
        return id;
      },
      "owner",
    ],
  ] as const)("answers NOT_FOUND for %s", async (_, make, who) => {
    const res = await call(world, who, "people/get", { id: make() });
    expect(res.status).toBe(404);
  });
});
