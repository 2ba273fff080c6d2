import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  demoCalls,
  insertCard,
  personalAccountOf,
  type CardContact,
  type SeededServer,
  startSeededServer,
  type TestServer,
} from "./support";

// Who may do what with a list, on the demo data: Anna's lists shared into the team are view only
// for Jonas, adding says what the list will show, and a list has one size wherever it is counted.

let server: TestServer;
let tokens: SeededServer["tokens"];
let teamId: string;
const ids = {} as Record<"anna" | "jonas" | "annaHome" | "jonasHome", string>;

const { call, ok } = demoCalls(() => ({ server, tokens }));
const one = <T>(sql: string, ...args: unknown[]) => server.db.prepare(sql).get(...args) as T;
const listId = (name: string) => one<{ id: string }>("SELECT id FROM list WHERE name = ?", name).id;
const memberCount = (list: string) =>
  one<{ n: number }>("SELECT count(*) AS n FROM list_member WHERE list_id = ?", list).n;

/** A card at home in `home`, optionally shared into the team, with an address. */
const card = (name: string, home: string, contact: CardContact = {}) =>
  insertCard(server.db, home, name, { sharedBy: ids.anna, ...contact });

beforeAll(async () => {
  ({ server, tokens, teamId } = await startSeededServer());
  for (const [key, owner] of [
    ["anna", "Investoren Seed-Runde"],
    ["jonas", "Recruiting Pipeline"],
  ] as const) {
    ids[key] = one<{ owner_user_id: string }>("SELECT owner_user_id FROM list WHERE name = ?", owner).owner_user_id;
  }
  ids.annaHome = personalAccountOf(server.db, ids.anna);
  ids.jonasHome = personalAccountOf(server.db, ids.jonas);
});
afterAll(() => server?.stop());

describe("a list shared into the team is view only for colleagues", () => {
  const seedRound = () => listId("Investoren Seed-Runde");
  const jonasCard = () =>
    one<{ id: string }>("SELECT id FROM person WHERE home_account_id = ? AND deleted_at IS NULL LIMIT 1", ids.jonasHome)
      .id;
  const aMember = () =>
    one<{ subject_id: string }>("SELECT subject_id FROM list_member WHERE list_id = ? LIMIT 1", seedRound()).subject_id;
  const aStage = () => one<{ id: string }>("SELECT id FROM list_stage WHERE list_id = ? LIMIT 1", seedRound()).id;

  it.each([
    ["adding his own people", "lists/addMembers", () => ({ listId: seedRound(), subjectIds: [jonasCard()] })],
    ["taking a member out", "lists/removeMembers", () => ({ listId: seedRound(), subjectIds: [aMember()] })],
    ["creating a person in it", "lists/quickAdd", () => ({ listId: seedRound(), name: "Jonas' Gast" })],
    ["importing a file into it", "lists/importRows", () => ({ listId: seedRound(), rows: [{ name: "Importiert" }] })],
    [
      "moving a card on its board",
      "lists/moveToStage",
      () => ({ listId: seedRound(), subjectId: aMember(), stageId: aStage() }),
    ],
    ["adding a stage", "lists/createStage", () => ({ listId: seedRound(), name: "Jonas' Stufe" })],
    ["renaming it", "lists/update", () => ({ id: seedRound(), name: "Meins", description: null })],
    ["making it private", "lists/setTeamVisible", () => ({ id: seedRound(), teamVisible: false })],
    ["deleting it", "lists/remove", () => ({ ids: [seedRound()] })],
    [
      "an attribute of its own",
      "customFields/create",
      () => ({ subjectType: "person", scope: "list", listId: seedRound(), key: "j", label: "J", dataType: "text" }),
    ],
  ])("refuses %s and changes nothing", async (_reason, procedure, input) => {
    const before = memberCount(seedRound());
    const res = await call("jonas", procedure, input());
    expect(res.status, JSON.stringify(res.body)).toBe(403);
    expect(memberCount(seedRound())).toBe(before);
  });

  it("tells each screen what the user may do with a list", async () => {
    const none = {
      edit: false,
      delete: false,
      share: false,
      addMembers: false,
      removeMembers: false,
      changeStages: false,
      freeze: false,
    };
    const cases = [
      {
        reason: "the owner of a static list may do everything but freeze it",
        who: "anna" as const,
        list: "Investoren Seed-Runde",
        can: {
          ...none,
          edit: true,
          delete: true,
          share: true,
          addMembers: true,
          removeMembers: true,
          changeStages: true,
        },
      },
      {
        reason: "a Smart List's members follow its rule; its owner freezes it",
        who: "anna" as const,
        list: "Hamburg Netzwerk",
        can: { ...none, edit: true, delete: true, share: true, changeStages: true, freeze: true },
      },
      {
        reason: "a colleague reads a shared-in list only",
        who: "jonas" as const,
        list: "Investoren Seed-Runde",
        can: none,
      },
      { reason: "a shared-in Smart List is no different", who: "jonas" as const, list: "Hamburg Netzwerk", can: none },
    ];
    for (const { reason, who, list, can } of cases) {
      const id = listId(list);
      const page = await ok(who, "lists/get", { id });
      expect(page.can, `lists.get: ${reason}`).toEqual(can);
      // The members are Anna's own cards: only she may give them up (delete, make a company).
      const mayGiveUp = page.members.map((m: { can: { delete: boolean } }) => m.can.delete);
      expect(new Set(mayGiveUp), `members: ${reason}`).toEqual(new Set([who === "anna"]));
      const summary = (await ok(who, "lists/list", {})).find((l: { id: string }) => l.id === id);
      expect(summary.can, `lists.list: ${reason}`).toEqual(can);
      if (who === "jonas") {
        const shared = (await ok(who, "lists/sharedIn", {})).find((l: { id: string }) => l.id === id);
        expect(shared.can, `lists.sharedIn: ${reason}`).toEqual(can);
      }
    }
  });
});

describe("adding means the list shows it", () => {
  it("adds what the list shows and names what it would not", async () => {
    const { id } = await ok("jonas", "lists/create", { name: "Jonas' Auswahl", subjectType: "person" });
    const own = card("Eigene Karte", ids.jonasHome);
    const teamCard = card("Annas Teamkarte", ids.annaHome, { shareInto: teamId });
    const deleted = card("Gelöscht", ids.jonasHome);
    server.db.prepare("UPDATE person SET deleted_at = ? WHERE id = ?").run(Date.now(), deleted);
    const unknown = randomUUID();
    const answer = await ok("jonas", "lists/addMembers", { listId: id, subjectIds: [own, teamCard, deleted, unknown] });
    expect(answer.added).toBe(1);
    expect(new Map(answer.notAdded.map((n: { id: string; reason: string }) => [n.id, n.reason]))).toEqual(
      new Map([
        // Jonas sees it through the team, but his list lives in his own space.
        [teamCard, "not_in_list_space"],
        [deleted, "not_found"],
        [unknown, "not_found"],
      ]),
    );
    const list = await ok("jonas", "lists/get", { id });
    expect([list.size, list.members.map((m: { id: string }) => m.id)]).toEqual([1, [own]]);
  });

  it.each([
    [
      "an import",
      "lists/importRows",
      (listId: string) => ({ listId, rows: [{ name: "Teamkarte", email: "Team.Karte@example.org" }] }),
    ],
    [
      "a quick add",
      "lists/quickAdd",
      (listId: string) => ({ listId, name: "Teamkarte", email: "Team.Karte@example.org" }),
    ],
  ])(
    "%s of a mailbox only a colleague's card holds makes an own card, which the list shows",
    async (_reason, procedure, input) => {
      const { id } = await ok("jonas", "lists/create", { name: `Jonas' ${_reason}`, subjectType: "person" });
      const teamCard = card("Teamkarte", ids.annaHome, { shareInto: teamId, email: "team.karte@example.org" });
      await ok("jonas", procedure, input(id));
      const list = await ok("jonas", "lists/get", { id });
      expect(list.size).toBe(1);
      const member = one<{ home_account_id: string }>(
        "SELECT home_account_id FROM person WHERE id = ?",
        list.members[0].id,
      );
      expect([list.members[0].id === teamCard, member.home_account_id]).toEqual([false, ids.jonasHome]);
    },
  );

  it.each([
    [
      "an import",
      "lists/importRows",
      (listId: string, email: string) => ({ listId, rows: [{ name: "Mara Q.", email }] }),
    ],
    ["a quick add", "lists/quickAdd", (listId: string, email: string) => ({ listId, name: "Mara Q.", email })],
  ])("%s finds the own card behind another spelling of the same mailbox", async (reason, procedure, input) => {
    const { id } = await ok("anna", "lists/create", { name: `Mara ${reason}`, subjectType: "person" });
    const mailbox = `maraquell.${procedure.length}@gmail.com`;
    const mara = card("Mara Quell", ids.annaHome, { email: mailbox });
    const people = one<{ n: number }>("SELECT count(*) AS n FROM person").n;
    await ok("anna", procedure, input(id, `Mara.Quell.${procedure.length}+crm@googlemail.com`));
    expect(one<{ n: number }>("SELECT count(*) AS n FROM person").n).toBe(people);
    expect((await ok("anna", "lists/get", { id })).members.map((m: { id: string }) => m.id)).toEqual([mara]);
  });
});

describe("a list has one size", () => {
  it("the overview, the sidebar's answer and the shared-in cards give the page's size", async () => {
    const id = listId("Warme Intros");
    // A member deleted into the trash, and one the list does not show (not visible where it lives).
    const member = one<{ subject_id: string }>("SELECT subject_id FROM list_member WHERE list_id = ? LIMIT 1", id);
    await ok("anna", "people/remove", { personIds: [member.subject_id] });
    server.db
      .prepare("INSERT INTO list_member (list_id, subject_id, added_at) VALUES (?, ?, ?)")
      .run(id, card("Fremd", ids.jonasHome), Date.now());
    await ok("anna", "lists/share", { id, targetAccountId: teamId });
    const page = (await ok("anna", "lists/get", { id })).size;
    expect(page).toBe(memberCount(id) - 2);
    const sizes = {
      overview: (await ok("anna", "lists/list", { filter: "mine" })).find((l: { id: string }) => l.id === id).size,
      sidebar: (await ok("anna", "lists/list", { filter: "all" })).find((l: { id: string }) => l.id === id).size,
      colleaguePage: (await ok("jonas", "lists/get", { id })).size,
      sharedIn: (await ok("jonas", "lists/sharedIn", {})).find((l: { id: string }) => l.id === id).size,
    };
    expect(sizes).toEqual({ overview: page, sidebar: page, colleaguePage: page, sharedIn: page });
  });

  it.each([
    { reason: "the owner's overview", who: "anna" as const, procedure: "lists/list", name: "Neu in Hamburg" },
    {
      reason: "a colleague's lists shared in",
      who: "jonas" as const,
      procedure: "lists/sharedIn",
      name: "Neu in Altona",
    },
  ])("a stale Smart List counts what its rule selects now in $reason, as its page does", async (c) => {
    const id = listId("Hamburg Netzwerk");
    server.db.prepare("UPDATE list SET materialized_at = 0 WHERE id = ?").run(id);
    card(c.name, ids.annaHome);
    server.db.prepare("UPDATE person SET location = 'Hamburg' WHERE display_name = ?").run(c.name);
    const listed = (await ok(c.who, c.procedure, {})).find((l: { id: string }) => l.id === id).size;
    expect(listed).toBe((await ok("anna", "lists/get", { id })).size);
  });
});

describe("pins", () => {
  it.each([
    ["pin", "lists/pin"],
    ["unpin", "lists/unpin"],
  ])("%s of a list that does not exist is missing", async (_reason, procedure) => {
    expect((await call("anna", procedure, { listId: randomUUID() })).status).toBe(404);
  });

  it("a colleague's private list is missing for unpin too", async () => {
    expect((await call("jonas", "lists/unpin", { listId: listId("Konferenz Berlin") })).status).toBe(404);
  });

  it("a pinned list that is no longer shared can still be unpinned, freeing the pin", async () => {
    const { id } = await ok("anna", "lists/create", { name: "Kurz geteilt", subjectType: "person" });
    await ok("anna", "lists/share", { id, targetAccountId: teamId });
    await ok("jonas", "lists/pin", { listId: id });
    await ok("anna", "lists/unshare", { id, targetAccountId: teamId });
    await ok("jonas", "lists/unpin", { listId: id });
    expect(one<{ n: number }>("SELECT count(*) AS n FROM list_pin WHERE list_id = ?", id).n).toBe(0);
  });
});

describe("values of members a colleague sees only through the list", () => {
  it("stay with the card: page, board sums and export show the list's own values only", async () => {
    const { id } = await ok("anna", "lists/create", { name: "Werte", subjectType: "person" });
    const teamCard = card("Im Team", ids.annaHome, { shareInto: teamId });
    const privateCard = card("Nur Anna", ids.annaHome);
    await ok("anna", "lists/addMembers", { listId: id, subjectIds: [teamCard, privateCard] });
    const ticket = one<{ id: string }>(
      "SELECT id FROM custom_field WHERE account_id = ? AND key = 'ticketgroesse'",
      ids.annaHome,
    ).id;
    const round = await ok("anna", "customFields/create", {
      subjectType: "person",
      scope: "list",
      listId: id,
      key: "runde",
      label: "Runde",
      dataType: "text",
    });
    await ok("anna", "lists/createStage", { listId: id, name: "Gespräch" });
    const [stage] = (await ok("anna", "lists/stages", { listId: id })).stages;
    for (const [subjectId, amount] of [
      [teamCard, 100],
      [privateCard, 5],
    ] as const) {
      await ok("anna", "customFields/setValue", { fieldId: ticket, subjectId, value: amount });
      await ok("anna", "customFields/setValue", { fieldId: round.id, subjectId, listId: id, value: "Seed" });
      await ok("anna", "lists/moveToStage", { listId: id, subjectId, stageId: stage.id });
    }
    await ok("anna", "lists/share", { id, targetAccountId: teamId });

    const columns = [`custom.${ticket}`, `custom.${round.id}`];
    const cases = [
      {
        reason: "the owner sees every value",
        who: "anna" as const,
        member: privateCard,
        values: [5, "Seed"],
        sum: 105,
      },
      {
        reason: "a card the team sees shows its values",
        who: "jonas" as const,
        member: teamCard,
        values: [100, "Seed"],
        sum: 100,
      },
      {
        reason: "a card seen only through the list keeps its own",
        who: "jonas" as const,
        member: privateCard,
        values: [null, "Seed"],
        sum: 100,
      },
    ];
    for (const { reason, who, member, values, sum } of cases) {
      const page = await ok(who, "lists/get", { id, columns });
      const row = page.members.find((m: { id: string }) => m.id === member);
      expect(
        columns.map((c) => row.custom[c]),
        `lists.get: ${reason}`,
      ).toEqual(values);
      const stats = await ok(who, "lists/boardStats", { listId: id, sumField: `custom.${ticket}` });
      expect(stats.stats[0].sum, `lists.boardStats: ${reason}`).toBe(sum);
      const csv = (await ok(who, "lists/exportCsv", { id })).csv as string;
      const lines = csv.split("\r\n").map((l) => l.split(";"));
      const header = lines[0]!;
      const line = lines.find((l) => l[0] === (member === teamCard ? "Im Team" : "Nur Anna"))!;
      expect(
        [line[header.indexOf("Ticketgröße")], line[header.indexOf("Runde")]],
        `lists.exportCsv: ${reason}`,
      ).toEqual(values.map((v) => (v === null ? "" : String(v))));
    }
  });
});
