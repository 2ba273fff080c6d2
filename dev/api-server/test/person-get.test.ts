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

  it("shows a card seen only through a shared list as restricted, without its communication", async () => {
    const owner = world.users.owner.userId;
    const id = card(world, { name: "Rita Restriktiv", home: world.homes.owner, emails: ["rita@r.example"] });
    meeting(id, owner, Date.now() - DAY);
    list(world, "Geteilte Liste", [id], world.teamId);
    const person = await ok(world, "colleague", "people/get", { id });
    expect(person).toMatchObject({
      accessLevel: "restricted",
      recentInteractions: [],
      connections: [],
      primaryEmail: "rita@r.example",
      sources: [
        { kind: "created", userId: owner },
        { kind: "list", userId: owner, name: "Olga Owner" },
      ],
    });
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
