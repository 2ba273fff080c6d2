import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { DEMO_USERS } from "../src/seed/seed";
import { demoCalls, rpc, type SeededServer, startSeededServer, type TestServer } from "./support";

// The network screen's procedures against the real server and the demo data.

let server: TestServer;
let tokens: SeededServer["tokens"];
let teamId: string;
let annaHome: string;
let jonasHome: string;

const { call, ok } = demoCalls(() => ({ server, tokens }));

const homeOf = (name: string) =>
  (
    server.db
      .prepare(
        "SELECT a.id FROM account a JOIN account_member m ON m.account_id = a.id WHERE a.kind = 'personal' AND a.name = ?",
      )
      .get(name) as { id: string }
  ).id;
const peopleOf = (home: string, n: number) =>
  (
    server.db
      .prepare("SELECT id FROM person WHERE home_account_id = ? AND deleted_at IS NULL ORDER BY id LIMIT ?")
      .all(home, n) as { id: string }[]
  ).map((r) => r.id);
/** People of `home` that are not shared into the team; each has a primary address, which the merge cases check. */
const privatePeopleOf = (home: string, n: number) =>
  (
    server.db
      .prepare(
        `SELECT id FROM person WHERE home_account_id = ? AND deleted_at IS NULL
         AND id NOT IN (SELECT subject_id FROM record_share WHERE subject_type = 'person')
         AND id IN (SELECT person_id FROM person_email WHERE is_primary = 1) ORDER BY id LIMIT ?`,
      )
      .all(home, n) as { id: string }[]
  ).map((r) => r.id);

/** People of `home` that the team sees, none of them linked yet (the demo data links a few). */
const sharedPeopleOf = (home: string, n: number) =>
  (
    server.db
      .prepare(
        `SELECT p.id FROM person p JOIN record_share s ON s.subject_id = p.id AND s.subject_type = 'person'
       WHERE p.home_account_id = ? AND p.deleted_at IS NULL
         AND p.id NOT IN (SELECT person_id FROM person_link UNION SELECT primary_person_id FROM person_link)
       ORDER BY p.id LIMIT ?`,
      )
      .all(home, n) as { id: string }[]
  ).map((r) => r.id);

beforeAll(async () => {
  // The list's reads go through a real reader thread here, as in the running server.
  ({ server, tokens, teamId } = await startSeededServer({ readers: 1 }));
  annaHome = homeOf(DEMO_USERS[0]!.name);
  jonasHome = homeOf(DEMO_USERS[1]!.name);
});
afterAll(() => server.stop());

describe("people.list", () => {
  const base = { networkChannel: "all" as const };

  it("pages through exactly what people.total counts, without gaps or repeats", async () => {
    const total = (await ok("anna", "people/total", base)).count as number;
    const seen = new Set<string>();
    for (let offset = 0; offset < total; offset += 100) {
      const page = (await ok("anna", "people/list", { ...base, limit: 100, offset })) as { id: string }[];
      expect(page.length).toBe(Math.min(100, total - offset));
      for (const p of page) seen.add(p.id);
    }
    expect(seen.size).toBe(total);
  });

  it("refuses pages above 100 rows", async () => {
    expect((await call("anna", "people/list", { ...base, limit: 101 })).status).toBe(400);
  });

  it.each([
    ["name", (a: any, b: any) => a.displayName.localeCompare(b.displayName, "de") <= 0],
    ["strength", (a: any, b: any) => (a.score ?? -1) >= (b.score ?? -1)],
    ["interactions", (a: any, b: any) => a.meetingsAll >= b.meetingsAll],
    ["interaction", (a: any, b: any) => (a.lastInteractionAt ?? 0) >= (b.lastInteractionAt ?? 0)],
  ])("sorts by %s", async (sort, inOrder) => {
    const page = (await ok("anna", "people/list", { ...base, sort, limit: 100 })) as any[];
    const rows = page.map((p) => ({ ...p, lastInteractionAt: p.lastInteractionAt && Date.parse(p.lastInteractionAt) }));
    for (let i = 1; i < rows.length; i++) expect(inOrder(rows[i - 1], rows[i]), `${sort} at ${i}`).toBe(true);
  });

  it("narrows by each facet, and the rows carry what narrowed them", async () => {
    const first = (await ok("anna", "people/list", { ...base, sort: "strength", limit: 100 })) as any[];
    const withJob = first.find((p) => p.company && p.role && p.tags.length && p.location)!;
    const cases: [object, (p: any) => boolean][] = [
      [{ tags: [withJob.tags[0].name] }, (p) => p.tags.some((t: any) => t.name === withJob.tags[0].name)],
      [{ companies: [withJob.company] }, (p) => p.company === withJob.company],
      [{ roles: [withJob.role] }, (p) => p.role === withJob.role],
      [{ locations: [withJob.location] }, (p) => p.location === withJob.location],
      [{ scoreMin: 60, scoreMax: 80 }, (p) => p.score >= 60 && p.score <= 80],
      // The search also finds people by their company's name.
      [{ search: withJob.company }, (p) => p.company === withJob.company || p.displayName.includes(withJob.company)],
    ];
    const all = (await ok("anna", "people/total", base)).count;
    for (const [filter, holds] of cases) {
      const rows = (await ok("anna", "people/list", { ...base, ...filter, limit: 100 })) as any[];
      const total = (await ok("anna", "people/total", { ...base, ...filter })).count;
      expect(rows.length, JSON.stringify(filter)).toBeGreaterThan(0);
      expect(total, JSON.stringify(filter)).toBeLessThan(all);
      expect(rows.every(holds), JSON.stringify(filter)).toBe(true);
    }
  });

  it("in the team view marks whose cards they are and who knows them", async () => {
    const rows = (await ok("anna", "people/list", {
      ...base,
      scope: "team",
      teamAccountId: teamId,
      limit: 100,
    })) as any[];
    expect(rows.length).toBeGreaterThan(0);
    expect(new Set(rows.map((r) => r.origin))).toEqual(new Set(["both", "team"]));
    for (const r of rows) {
      expect(r.sources.length).toBeGreaterThan(0);
      // Only her own cards may be deleted by her.
      expect(r.canDelete).toBe(r.origin === "both");
    }
    const own = (await ok("anna", "people/list", { ...base, limit: 5 })) as any[];
    expect(own.every((r) => r.origin === undefined && r.sources.length === 0 && r.canDelete)).toBe(true);
  });

  it("refuses a team the user is not a member of, and an anonymous caller", async () => {
    const foreign = await call("anna", "people/list", { ...base, scope: "team", teamAccountId: annaHome });
    expect(foreign.status).toBe(403);
    const anonymous = await rpc(server, "people/list", { json: base });
    expect(anonymous.status).toBe(401);
  });
});

describe("facets and lists through the rule engine", () => {
  const base = { networkChannel: "all" as const };
  const cond = (field: string, op: string, value?: unknown) => ({ field, op, value });
  const and = (...children: unknown[]) => ({ op: "and", children });
  // The screen counts a person nobody has scored as 0, which a rule spells out.
  const noScoreOr = (c: unknown) => ({ op: "or", children: [c, cond("score", "not_set")] });

  it("a facet finds exactly the people the same rule of a list selects", async () => {
    const row = ((await ok("anna", "people/list", { ...base, sort: "strength", limit: 100 })) as any[]).find(
      (p) => p.company && p.role && p.tags.length && p.location,
    )!;
    const tag = row.tags[0].name as string;
    const cases: [string, object, object][] = [
      ["a tag, regardless of case", { tags: [tag.toUpperCase()] }, and(cond("tag", "in", [tag]))],
      ["a current employer", { companies: [row.company] }, and(cond("company", "in", [row.company]))],
      ["a role", { roles: [row.role] }, and(cond("role", "in", [row.role]))],
      [
        "two towns are either",
        { locations: [row.location, "Bremen"] },
        and(cond("location", "in", [row.location, "Bremen"])),
      ],
      ["a lower score bound", { scoreMin: 60 }, and(cond("score", "gte", 60))],
      ["an upper bound keeps the unscored", { scoreMax: 20 }, and(noScoreOr(cond("score", "lte", 20)))],
      ["0 as lower bound is no bound", { scoreMin: 0 }, and(cond("created_at", "is_set"))],
      [
        "facets together narrow",
        { tags: [tag], scoreMin: 10, scoreMax: 90 },
        and(cond("tag", "in", [tag]), cond("score", "gte", 10), noScoreOr(cond("score", "lte", 90))),
      ],
    ];
    for (const [reason, facets, rule] of cases) {
      const total = (await ok("anna", "people/total", { ...base, ...facets })).count;
      const preview = await ok("anna", "lists/previewRule", { subjectType: "person", rule });
      expect(total, reason).toBe(preview.count);
      expect(total, reason).toBeGreaterThan(0);
    }
  });

  it("in the team view a linked card's score counts for its row", async () => {
    const [primary, linked] = [sharedPeopleOf(annaHome, 3)[2]!, sharedPeopleOf(jonasHome, 3)[2]!];
    const jonasId = (
      server.db.prepare("SELECT id FROM auth_user WHERE email = ?").get(DEMO_USERS[1]!.email) as {
        id: string;
      }
    ).id;
    server.db.prepare("DELETE FROM relationship WHERE person_id IN (?, ?)").run(primary, linked);
    server.db.prepare("INSERT INTO relationship (person_id, user_id, score) VALUES (?, ?, 97)").run(linked, jonasId);
    await ok("anna", "people/link", { personIds: [primary, linked], teamAccountId: teamId });
    const rows = (await ok("anna", "people/list", {
      ...base,
      scope: "team",
      teamAccountId: teamId,
      scoreMin: 97,
      limit: 100,
    })) as any[];
    expect(rows.some((r) => r.id === primary)).toBe(true);
  });

  it("a Smart List's members are what its rule selects, in the overview and on the network screen", async () => {
    const smart = ((await ok("anna", "lists/list", { filter: "smart" })) as any[]).filter((l) => l.isMine);
    expect(smart.map((l) => l.name).sort()).toEqual(["Hamburg Netzwerk", "Kunden DACH"]);
    for (const list of smart) {
      const { rule } = server.db.prepare("SELECT rule_json AS rule FROM list WHERE id = ?").get(list.id) as {
        rule: string;
      };
      const preview = await ok("anna", "lists/previewRule", { subjectType: list.subjectType, rule: JSON.parse(rule) });
      expect(list.size, list.name).toBe(preview.count);
      expect(list.size, list.name).toBeGreaterThan(0);
    }
    const hamburg = smart.find((l) => l.name === "Hamburg Netzwerk")!;
    const inList = async () => (await ok("anna", "people/total", { ...base, lists: [hamburg.name] })).count;
    expect(await inList()).toBe(hamburg.size);
    // Someone moving to Hamburg belongs to the list at once, before it is worked out again.
    const mover = server.db
      .prepare("SELECT id FROM person WHERE home_account_id = ? AND location <> 'Hamburg' AND deleted_at IS NULL")
      .get(annaHome) as { id: string };
    server.db.prepare("UPDATE person SET location = 'Hamburg' WHERE id = ?").run(mover.id);
    expect(await inList()).toBe(hamburg.size + 1);
  });

  it("filters only by lists the user can reach", async () => {
    const name = "Recruiting Pipeline"; // Jonas's private list
    expect((await ok("jonas", "people/total", { ...base, lists: [name] })).count).toBeGreaterThan(0);
    server.db
      .prepare("INSERT INTO list_member (list_id, subject_id, added_at) SELECT id, ?, 0 FROM list WHERE name = ?")
      .run(peopleOf(annaHome, 1)[0], name);
    expect((await ok("anna", "people/total", { ...base, lists: [name] })).count).toBe(0);
  });
});

describe("bulk changes", () => {
  it("tags and untags the people the user can see, and the filter finds them", async () => {
    const mine = peopleOf(annaHome, 3);
    const hidden = privatePeopleOf(jonasHome, 1);
    const tagged = await ok("anna", "tags/assignMany", { personIds: [...mine, ...hidden], name: "  Beirat " });
    expect(tagged).toEqual({ name: "Beirat", assigned: 3, refused: [{ id: hidden[0], reason: "not_found" }] });
    // The same name in another case reuses the tag.
    expect(await ok("anna", "tags/assignMany", { personIds: mine, name: "beirat" })).toEqual({
      name: "Beirat",
      assigned: 3,
      refused: [],
    });
    const found = (await ok("anna", "people/list", { networkChannel: "all", tags: ["Beirat"] })) as any[];
    expect(found.map((p) => p.id).sort()).toEqual([...mine].sort());
    const hiddenTags = server.db.prepare("SELECT count(*) AS n FROM person_tag WHERE person_id = ?").get(hidden[0]) as {
      n: number;
    };
    expect(hiddenTags.n).toBe(
      (
        server.db
          .prepare(
            "SELECT count(*) AS n FROM person_tag pt JOIN tag t ON t.id = pt.tag_id WHERE pt.person_id = ? AND t.name <> 'Beirat'",
          )
          .get(hidden[0]) as { n: number }
      ).n,
    );
    expect(
      await ok("anna", "tags/unassignMany", { personIds: [...mine.slice(0, 2), ...hidden], name: "Beirat" }),
    ).toEqual({
      removed: 2,
      refused: [{ id: hidden[0], reason: "not_found" }],
    });
    expect((await ok("anna", "people/total", { networkChannel: "all", tags: ["Beirat"] })).count).toBe(1);
  });

  it("refuses a blank tag name", async () => {
    expect((await call("anna", "tags/assignMany", { personIds: peopleOf(annaHome, 1), name: "   " })).status).toBe(400);
  });

  it("adds members to a static list once, and refuses smart lists and other people's lists", async () => {
    const lists = (await ok("anna", "lists/list", { filter: "all" })) as any[];
    const target = lists.find((l) => l.name === "Warme Intros")!;
    const ids = peopleOf(annaHome, 4);
    const first = await ok("anna", "lists/addMembers", { listId: target.id, subjectIds: ids });
    const again = await ok("anna", "lists/addMembers", { listId: target.id, subjectIds: ids });
    expect(again.added).toBe(0);
    const after = ((await ok("anna", "lists/list", { filter: "all" })) as any[]).find((l) => l.id === target.id);
    expect(after.size).toBe(target.size + first.added);

    const smart = lists.find((l) => l.kind === "dynamic")!;
    expect((await call("anna", "lists/addMembers", { listId: smart.id, subjectIds: ids })).status).toBe(400);
    const jonasPrivate = (
      server.db.prepare("SELECT id FROM list WHERE name = 'Recruiting Pipeline'").get() as { id: string }
    ).id;
    expect((await call("anna", "lists/addMembers", { listId: jonasPrivate, subjectIds: ids })).status).toBe(404);
  });

  it("shares only the user's own cards and answers the rest as refused, with the reason", async () => {
    const own = privatePeopleOf(annaHome, 2);
    const others = sharedPeopleOf(jonasHome, 1);
    const unknown = randomUUID();
    const res = await ok("anna", "people/share", {
      personIds: [...own, ...others, unknown],
      targetAccountId: teamId,
    });
    expect(res).toEqual({
      shared: 2,
      skipped: 2,
      refused: [
        { id: others[0], reason: "not_owner" },
        { id: unknown, reason: "not_found" },
      ],
    });
    const team = (await ok("jonas", "people/list", {
      networkChannel: "all",
      scope: "team",
      teamAccountId: teamId,
      sort: "name",
      limit: 100,
    })) as any[];
    const total = (await ok("jonas", "people/total", { networkChannel: "all", scope: "team", teamAccountId: teamId }))
      .count;
    expect(total).toBeGreaterThan(0);
    expect((await call("anna", "people/share", { personIds: own, targetAccountId: annaHome })).status).toBe(403);
    expect(team.length).toBeGreaterThan(0);
  });

  it("deletes only the user's own cards into the trash", async () => {
    const before = (await ok("anna", "people/total", { networkChannel: "all" })).count;
    const own = peopleOf(annaHome, 2);
    const others = sharedPeopleOf(jonasHome, 1);
    expect(await ok("anna", "people/remove", { personIds: [...own, ...others] })).toEqual({
      deleted: 2,
      refused: [{ id: others[0], reason: "not_owner" }],
    });
    // Nothing to delete is no success either: the answer says why.
    expect(await ok("anna", "people/remove", { personIds: others })).toEqual({
      deleted: 0,
      refused: [{ id: others[0], reason: "not_owner" }],
    });
    expect((await ok("anna", "people/total", { networkChannel: "all" })).count).toBe(before - 2);
    const gone = server.db.prepare("SELECT deleted_at FROM person WHERE id = ?");
    expect((gone.get(others[0]) as { deleted_at: number | null }).deleted_at).toBeNull();
    expect((gone.get(own[0]) as { deleted_at: number | null }).deleted_at).not.toBeNull();
  });

  it("links two team cards into one row that lists both owners", async () => {
    const pair = [sharedPeopleOf(annaHome, 1)[0]!, sharedPeopleOf(jonasHome, 1)[0]!];
    const teamInput = { networkChannel: "all", scope: "team", teamAccountId: teamId };
    const before = (await ok("anna", "people/total", teamInput)).count;
    expect(await ok("anna", "people/link", { personIds: pair, teamAccountId: teamId })).toEqual({
      linked: 2,
      refused: [],
    });
    expect((await ok("anna", "people/total", teamInput)).count).toBe(before - 1);
    const rows = (await ok("anna", "people/list", {
      ...teamInput,
      search: "",
      sort: "name",
      limit: 100,
      offset: 0,
    })) as any[];
    const all: any[] = [...rows];
    for (let offset = 100; offset < before; offset += 100) {
      all.push(...((await ok("anna", "people/list", { ...teamInput, sort: "name", limit: 100, offset })) as any[]));
    }
    const row = all.find((r) => r.id === pair[0])!;
    expect(all.some((r) => r.id === pair[1])).toBe(false);
    expect(row.origin).toBe("both");
    expect(new Set(row.sources.map((s: any) => s.name))).toEqual(new Set(DEMO_USERS.map((u) => u.name)));
    // A card outside the team cannot be linked: with one left there is nothing to link.
    const outside = privatePeopleOf(annaHome, 1);
    expect(
      (await call("anna", "people/link", { personIds: [pair[0], outside[0]], teamAccountId: teamId })).status,
    ).toBe(400);
    const third = sharedPeopleOf(annaHome, 2)[1]!;
    expect(
      await ok("anna", "people/link", { personIds: [pair[0], third, outside[0]!], teamAccountId: teamId }),
    ).toMatchObject({ refused: [{ id: outside[0], reason: "not_in_team" }] });
  });

  it("merges an own card into another: its data moves over and it goes to the trash", async () => {
    const [keep, drop] = privatePeopleOf(annaHome, 2) as [string, string];
    const emailsBefore = server.db.prepare("SELECT email FROM person_email WHERE person_id IN (?, ?)").all(keep, drop);
    expect(await ok("anna", "merges/mergeDirect", { keepPersonId: keep, dropPersonId: drop })).toEqual({
      keptPersonId: keep,
    });
    const emails = server.db
      .prepare("SELECT email, is_primary FROM person_email WHERE person_id = ?")
      .all(keep) as any[];
    expect(emails.length).toBe(emailsBefore.length);
    expect(emails.filter((e) => e.is_primary === 1).length).toBe(1);
    expect(
      (server.db.prepare("SELECT deleted_at FROM person WHERE id = ?").get(drop) as any).deleted_at,
    ).not.toBeNull();

    const cases = [
      [{ keepPersonId: keep, dropPersonId: keep }, 400],
      [{ keepPersonId: keep, dropPersonId: sharedPeopleOf(jonasHome, 1)[0] }, 403],
      [{ keepPersonId: keep, dropPersonId: privatePeopleOf(jonasHome, 1)[0] }, 404],
    ] as const;
    for (const [input, status] of cases) expect((await call("anna", "merges/mergeDirect", input)).status).toBe(status);
  });

  it("turns an own contact into a company that keeps the address", async () => {
    const [personId] = privatePeopleOf(annaHome, 1) as [string];
    const email = (
      server.db.prepare("SELECT email FROM person_email WHERE person_id = ? AND is_primary = 1").get(personId) as any
    ).email;
    const { companyLocalId } = await ok("anna", "people/makeCompany", { personId });
    const kept = server.db.prepare("SELECT email FROM company_email WHERE company_id = ?").all(companyLocalId) as any[];
    expect(kept.map((k) => k.email)).toContain(email);
    expect(
      (server.db.prepare("SELECT deleted_at FROM person WHERE id = ?").get(personId) as any).deleted_at,
    ).not.toBeNull();
    expect((await call("anna", "people/makeCompany", { personId: sharedPeopleOf(jonasHome, 1)[0] })).status).toBe(403);
  });
});

describe("places.autocomplete", () => {
  it.each([
    ["mün", ["München, Deutschland", "Münster, Deutschland"]],
    ["  ber ", ["Berlin, Deutschland", "Bern, Schweiz"]],
    ["%", []],
  ])("%j finds %j", async (q, labels) => {
    const places = (await ok("anna", "places/autocomplete", { q, limit: 8 })) as { label: string }[];
    expect(places.map((p) => p.label)).toEqual(expect.arrayContaining(labels));
    if (labels.length === 0) expect(places).toEqual([]);
  });
});
