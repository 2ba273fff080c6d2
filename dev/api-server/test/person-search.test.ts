import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { withRowsHeld } from "../src/people/network-rows";
import { matchPlan, PEOPLE_MATCHING, personSearchMatch, type MatchPlan } from "../src/people/person-search";
import { likePattern, searchText } from "../src/db/like";
import { DEMO_USERS } from "../src/seed/seed";
import {
  personalAccountOf,
  rpc,
  signUp,
  startSeededServer,
  startTestServer,
  type SeededServer,
  type TestServer,
} from "./support";

// The people search reads a trigram index kept by triggers instead of scanning every card. It must
// find what the scan found (ASCII case folded, nothing else), and stay true after every change.

/** The cards the scanning search finds, deleted ones included (the list hides those itself). */
const SCANNED = `SELECT p.id FROM person p WHERE p.display_name LIKE @search ESCAPE '\\'
  OR EXISTS (SELECT 1 FROM person_email e WHERE e.person_id = p.id AND e.email LIKE @search ESCAPE '\\')
  OR EXISTS (SELECT 1 FROM employment em JOIN company c ON c.id = em.company_id
             WHERE em.person_id = p.id AND em.is_current = 1 AND c.name LIKE @search ESCAPE '\\')`;

function scanned(server: TestServer, text: string): string[] {
  const rows = server.db.prepare(SCANNED).all({ search: likePattern(text) }) as { id: string }[];
  return rows.map((r) => r.id).sort();
}

function indexed(server: TestServer, text: string): string[] {
  const rows = server.db.prepare(PEOPLE_MATCHING).all({ match: personSearchMatch(searchText(text)) }) as {
    person_id: string;
  }[];
  return rows.map((r) => r.person_id).sort();
}

describe("the people search over a small network", () => {
  let server: TestServer;
  let token: string;

  beforeAll(async () => {
    server = await startTestServer();
    const user = await signUp(server);
    token = user.token;
    const home = personalAccountOf(server.db, user.userId);
    const company = (name: string) => {
      const id = randomUUID();
      server.db
        .prepare("INSERT INTO company (id, home_account_id, name, created_at) VALUES (?, ?, ?, 0)")
        .run(id, home, name);
      return id;
    };
    const alpha = company("Alpha Werke");
    const nordlicht = company("Nordlicht GmbH");
    const people: [string, string[], [string, number][]][] = [
      ["Amara Okafor", ["amara@alpha.example"], [[alpha, 1]]],
      ["Mara Lindqvist", ["m.lindqvist@beta.example", "zed@gamma.example"], [[nordlicht, 1]]],
      ["Lena Vogt", ["lena@vogt.example"], [[alpha, 0]]],
      [
        'Jo "Jojo" Berg',
        [],
        [
          [alpha, 1],
          [nordlicht, 1],
        ],
      ],
      ["Ömer Özdemir", ["oemer@100%.example"], []],
      ["özlem Yıldız", ["a_b@test.example"], []],
      ["Karl-Heinz Meyer-Lüdenscheid", [], []],
      ["Near Orwell", ["near(or)@test.example"], []],
    ];
    for (const [name, emails, jobs] of people) {
      const id = randomUUID();
      server.db
        .prepare(
          "INSERT INTO person (id, home_account_id, display_name, created_at, updated_at) VALUES (?, ?, ?, 0, 0)",
        )
        .run(id, home, name);
      emails.forEach((email, i) =>
        server.db
          .prepare("INSERT INTO person_email (id, person_id, email, is_primary) VALUES (?, ?, ?, ?)")
          .run(randomUUID(), id, email, i === 0 ? 1 : 0),
      );
      for (const [companyId, current] of jobs) {
        server.db
          .prepare("INSERT INTO employment (id, person_id, company_id, is_current) VALUES (?, ?, ?, ?)")
          .run(randomUUID(), id, companyId, current);
      }
    }
  });
  afterAll(() => server.stop());

  // Among these few cards every text found is common, so the list walks itself in its order; a
  // text found nowhere starts from the matches.
  async function found(search: string): Promise<string[]> {
    const res = await rpc(server, "people/list", { json: { search, sort: "name", limit: 100 } }, { token });
    expect(res.status, JSON.stringify(res.body)).toBe(200);
    const names = (res.body.json as { displayName: string }[]).map((e) => e.displayName);
    const total = await rpc(server, "people/total", { json: { search } }, { token });
    expect(total.body.json, `total of ${search}`).toEqual({ count: names.length });
    return names.sort();
  }

  const OKAFOR = "Amara Okafor";
  const LINDQVIST = "Mara Lindqvist";
  const BERG = 'Jo "Jojo" Berg';
  // [reason, search text, names found, whether the scan finds the same]
  const CASES: [string, string, string[], boolean][] = [
    ["inside a word, any ASCII case", "MARA", [OKAFOR, LINDQVIST], true],
    ["across the words of one name", "ara oka", [OKAFOR], true],
    ["blanks around the text do not count", "  okafor ", [OKAFOR], true],
    ["in any of a card's addresses", "gamma.ex", [LINDQVIST], true],
    ["in the name of a current company", "rdlicht", [LINDQVIST, BERG], true],
    ["not in a former company", "lpha werk", [OKAFOR, BERG], true],
    ["never across two fields", "vogtlena", [], true],
    ["never across two addresses of a card", "example zed", [], true],
    ["never across two companies of a card", "werke nord", [], true],
    ["a line break between two values is no way in", "example\nzed", [], true],
    ["a quote is a character like any other", '"jojo"', [BERG], true],
    ["a lone quote breaks no query", 'o "j', [BERG], true],
    ["a star is no prefix search", "okaf*", [], true],
    ["OR is no operator", "lena OR mara", [], true],
    ["NEAR( is no operator", "near(or", ["Near Orwell"], true],
    ["a minus is no exclusion", "-heinz", ["Karl-Heinz Meyer-Lüdenscheid"], true],
    ["a column name is no filter", "name:amara", [], true],
    ["percent and underscore are literal", "0%.e", ["Ömer Özdemir"], true],
    ["an underscore matches only itself", "a_b", ["özlem Yıldız"], true],
    [
      "two letters still search inside words",
      "ar",
      [OKAFOR, LINDQVIST, "Karl-Heinz Meyer-Lüdenscheid", "Near Orwell"],
      true,
    ],
    ["one letter, too", "q", [LINDQVIST], true],
    ["short umlaut texts fold ASCII only, as before", "ö", ["özlem Yıldız"], true],
    ["umlauts inside a word", "Özdem", ["Ömer Özdemir"], true],
    ["a lower-case umlaut now finds the capital one", "özd", ["Ömer Özdemir"], false],
    ["a capital umlaut now finds the lower-case one", "ÖZL", ["özlem Yıldız"], false],
  ];

  it.each(CASES)("%s: %j", async (_reason, search, names, sameAsScan) => {
    expect(await found(search)).toEqual([...names].sort());
    const byScan = scanned(server, search).length;
    if (sameAsScan) expect(byScan).toBe(names.length);
    else expect(byScan).toBeLessThan(names.length);
  });
});

describe("the people search index", () => {
  let seeded: SeededServer;
  let server: TestServer;
  const run = (sql: string, ...params: unknown[]) => server.db.prepare(sql).run(...params);
  const one = <T>(sql: string, ...params: unknown[]) => server.db.prepare(sql).get(...params) as T;
  const ok = async (procedure: string, input: unknown) => {
    const res = await rpc(server, procedure, { json: input }, { token: seeded.tokens.anna });
    expect(res.status, `${procedure} ${JSON.stringify(res.body)}`).toBe(200);
    return res.body.json;
  };

  let home: string;
  const used = new Set<string>();
  /** A card of Anna's that no earlier step has used, with an address and a current company. */
  function card(): { id: string; name: string; email: string; company: string; companyId: string } {
    const rows = server.db
      .prepare(
        `SELECT p.id, p.display_name AS name, e.email, c.name AS company, c.id AS companyId FROM person p
           JOIN person_email e ON e.person_id = p.id
           JOIN employment em ON em.person_id = p.id AND em.is_current = 1 JOIN company c ON c.id = em.company_id
         WHERE p.home_account_id = ? AND p.deleted_at IS NULL ORDER BY p.id`,
      )
      .all(home) as ReturnType<typeof card>[];
    const row = rows.find((r) => !used.has(r.id))!;
    used.add(row.id);
    return row;
  }

  beforeAll(async () => {
    seeded = await startSeededServer();
    server = seeded.server;
    const anna = one<{ id: string }>("SELECT id FROM auth_user WHERE email = ?", DEMO_USERS[0]!.email).id;
    home = personalAccountOf(server.db, anna);
  });
  afterAll(() => server.stop());

  /** The index finds exactly what the scan finds, for each of `texts`. */
  function expectTrue(reason: string, texts: string[]) {
    for (const text of texts) expect(indexed(server, text), `${reason}: ${text}`).toEqual(scanned(server, text));
  }

  it("is filled from the records already there", () => {
    const names = server.db.prepare("SELECT display_name FROM person ORDER BY random() LIMIT 20").all() as {
      display_name: string;
    }[];
    expectTrue("seeded", [...names.map((n) => n.display_name.slice(1, 6)), "example", "gmbh"]);
  });

  it("pages a text's matches in the list's order, whether it walks the list or sorts the matches", async () => {
    const ids = (entries: { id: string }[]) => entries.map((e) => e.id);
    async function pages(input: Record<string, unknown>, limit: number): Promise<string[]> {
      const all: string[] = [];
      for (let offset = 0; ; offset += limit) {
        const page = ids(await ok("people/list", { ...input, limit, offset }));
        all.push(...page);
        if (page.length < limit) return all;
      }
    }
    // [reason, text, how a page finds its rows]
    const TEXTS: [string, string, MatchPlan][] = [
      ["in nearly every address", "example", "walkByKey"],
      ["a common part of names", "mann", "walk"],
      ["a rare name", "schmidt", "matches"],
      ["a rare name with an umlaut", "müller", "matches"],
    ];
    for (const [reason, text, plan] of TEXTS) {
      expect(matchPlan(server.db, personSearchMatch(text)!), reason).toBe(plan);
      const matches = new Set(indexed(server, text));
      for (const sort of ["interaction", "name", "strength", "interactions"]) {
        for (const scope of ["mein", "team"]) {
          const expected = (await pages({ sort, scope }, 100)).filter((id) => matches.has(id));
          expect(await pages({ search: text, sort, scope }, 9), `${reason}, ${sort}, ${scope}`).toEqual(expected);
        }
      }
    }
  });

  it("finds the same as the scan after every kind of change", async () => {
    const steps: [string, () => unknown][] = [
      [
        "a new card with an address and a company",
        () => {
          const id = randomUUID();
          run(
            "INSERT INTO person (id, home_account_id, display_name, created_at, updated_at) VALUES (?, ?, 'Quirin Neuzugang', 0, 0)",
            id,
            home,
          );
          run("INSERT INTO person_email (id, person_id, email) VALUES (?, ?, 'quirin@neu.example')", randomUUID(), id);
          const { companyId } = card();
          run("INSERT INTO employment (id, person_id, company_id) VALUES (?, ?, ?)", randomUUID(), id, companyId);
          return ["neuzug", "quirin@", "Quirin"];
        },
      ],
      [
        "a renamed card is found by its new name only",
        () => {
          const c = card();
          run("UPDATE person SET display_name = 'Xaver Umbenannt' WHERE id = ?", c.id);
          return [c.name, "umbenan"];
        },
      ],
      [
        "a changed, a moved and a removed address",
        () => {
          const [a, b, c] = [card(), card(), card()];
          run(
            "UPDATE person_email SET email = 'neu.adresse@example.org' WHERE person_id = ? AND email = ?",
            a.id,
            a.email,
          );
          run(
            "UPDATE person_email SET person_id = ?, is_primary = 0 WHERE person_id = ? AND email = ?",
            c.id,
            b.id,
            b.email,
          );
          run("DELETE FROM person_email WHERE person_id = ?", c.id);
          return [a.email, "neu.adresse", b.email, c.email];
        },
      ],
      [
        "a renamed company, a job that ended and a company deleted for good",
        () => {
          const [a, b, c] = [card(), card(), card()];
          run("UPDATE company SET name = 'Zypressen Holding' WHERE id = ?", a.companyId);
          run("UPDATE employment SET is_current = 0 WHERE person_id = ?", b.id);
          run("DELETE FROM company WHERE id = ?", c.companyId);
          return [a.company, "zypressen", b.company, c.company];
        },
      ],
      [
        "a merge leaves the kept card with the addresses of both",
        async () => {
          const [keep, drop] = [card(), card()];
          await ok("merges/mergeDirect", { keepPersonId: keep.id, dropPersonId: drop.id });
          return [keep.name, drop.name, keep.email, drop.email];
        },
      ],
      [
        "a card deleted for good is found no more",
        () => {
          const gone = card();
          run("DELETE FROM person WHERE id = ?", gone.id);
          return [gone.name, gone.email];
        },
      ],
      [
        "a held bulk write is indexed at its end",
        () => {
          const [a, b] = [card(), card()];
          withRowsHeld(server.db, () => {
            run("UPDATE person SET display_name = 'Yvonne Stapel' WHERE id = ?", a.id);
            run(
              "INSERT INTO person_email (id, person_id, email) VALUES (?, ?, 'stapel@held.example')",
              randomUUID(),
              b.id,
            );
            expect(indexed(server, "stapel")).toEqual([]);
          });
          return ["stapel", a.name, "held.example"];
        },
      ],
    ];
    for (const [reason, step] of steps) expectTrue(reason, (await step()) as string[]);
  });

  it("leaves cards in the trash out of the list, and brings them back on restore", async () => {
    const c = card();
    const search = async () =>
      ((await ok("people/list", { search: c.name, limit: 100 })) as { id: string }[]).map((e) => e.id);
    expect(await search()).toContain(c.id);
    await ok("people/remove", { personIds: [c.id] });
    expect(await search()).not.toContain(c.id);
    const deleted = (await ok("people/deleted", {})) as { id: string; personId?: string }[];
    await ok("people/restore", { suppressionIds: deleted.map((d) => d.id) });
    expect(await search()).toContain(c.id);
  });
});
