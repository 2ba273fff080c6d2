import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { memberships } from "../src/access/accounts";
import { openDatabase } from "../src/db/db";
import { searchSuggest } from "../src/search/search";
import { DEMO_USERS } from "../src/seed/seed";
import { personalAccountOf, rpc, startSeededServer, type SeededServer, type TestServer } from "./support";

// The search suggestions count roles and locations from figures the database keeps per account.
// After every kind of change the figures must be what counting afresh gives, and the suggestions
// what counting the people each user sees gives.

let server: TestServer;
let tokens: SeededServer["tokens"];
let teamId: string;
const users = { anna: { id: "", home: "" }, jonas: { id: "", home: "" } };

const FROM_SCRATCH = `
  SELECT * FROM (
    SELECT p.home_account_id AS account_id, 'location' AS kind, p.location AS name, count(*) AS n FROM person p
    WHERE p.deleted_at IS NULL AND trim(coalesce(p.location, '')) <> '' GROUP BY 1, 3
    UNION ALL
    SELECT p.home_account_id, 'role', e.title, count(DISTINCT p.id) FROM employment e JOIN person p ON p.id = e.person_id
    WHERE p.deleted_at IS NULL AND e.is_current = 1 AND trim(coalesce(e.title, '')) <> '' GROUP BY 1, 3)
  ORDER BY 1, 2, 3`;
const KEPT = "SELECT account_id, kind, name, n FROM suggest_count ORDER BY 1, 2, 3";

/** Roles and locations counted over every person the user sees: at home in or shared into an account of theirs. */
function countedAfresh(userId: string) {
  const seen = `SELECT p.id, p.location FROM person p WHERE p.deleted_at IS NULL AND (
    p.home_account_id IN (SELECT account_id FROM account_member WHERE user_id = @userId)
    OR p.id IN (SELECT subject_id FROM record_share WHERE subject_type = 'person'
      AND account_id IN (SELECT account_id FROM account_member WHERE user_id = @userId)))`;
  const roles = server.db
    .prepare(
      `WITH seen AS (${seen}) SELECT e.title AS name, count(DISTINCT e.person_id) AS count
       FROM employment e JOIN seen ON seen.id = e.person_id WHERE e.is_current = 1 AND trim(coalesce(e.title, '')) <> ''
       GROUP BY e.title ORDER BY count DESC, e.title COLLATE NOCASE LIMIT 50`,
    )
    .all({ userId });
  const locations = server.db
    .prepare(
      `WITH seen AS (${seen}) SELECT location AS name, count(*) AS count FROM seen
       WHERE trim(coalesce(location, '')) <> '' GROUP BY location ORDER BY count DESC, location COLLATE NOCASE LIMIT 50`,
    )
    .all({ userId });
  return { roles, locations };
}

const run = (sql: string, ...params: unknown[]) => server.db.prepare(sql).run(...params);

function person(home: string, location: string | null): string {
  const id = randomUUID();
  run(
    "INSERT INTO person (id, home_account_id, display_name, location, created_at, updated_at) VALUES (?, ?, 'Probe Person', ?, 0, 0)",
    id,
    home,
    location,
  );
  return id;
}

function station(personId: string, title: string | null, current = 1): string {
  const id = randomUUID();
  const company = server.db.prepare("SELECT id FROM company LIMIT 1").get() as { id: string };
  run(
    "INSERT INTO employment (id, person_id, company_id, title, is_current) VALUES (?, ?, ?, ?, ?)",
    id,
    personId,
    company.id,
    title,
    current,
  );
  return id;
}

beforeAll(async () => {
  ({ server, tokens, teamId } = await startSeededServer());
  for (const [key, user] of [
    ["anna", DEMO_USERS[0]!],
    ["jonas", DEMO_USERS[1]!],
  ] as const) {
    const { id } = server.db.prepare("SELECT id FROM auth_user WHERE email = ?").get(user.email) as { id: string };
    users[key] = { id, home: personalAccountOf(server.db, id) };
  }
});
afterAll(() => server.stop());

describe("the kept counts of the search suggestions", () => {
  it("match counting afresh after every kind of change", async () => {
    const { anna, jonas } = users;
    let moved = "";
    let twice = ["", ""];
    let merged = { keep: "", drop: "" };
    const steps: [string, () => unknown][] = [
      [
        "a new card counts at home with its location; a blank location counts nowhere",
        () => {
          moved = person(anna.home, "Lübeck");
          person(anna.home, "  ");
        },
      ],
      ["a changed location moves the count", () => run("UPDATE person SET location = 'Flensburg' WHERE id = ?", moved)],
      [
        "a current station adds its title once, a second with the same title not again",
        () => {
          twice = [station(moved, "Kapitänin"), station(moved, "Kapitänin")];
          station(moved, "Lotsin", 0);
          station(moved, " ");
        },
      ],
      [
        "an ended station keeps the title while another gives it",
        () => run("UPDATE employment SET is_current = 0 WHERE id = ?", twice[0]),
      ],
      [
        "a retitled station moves the count",
        () => run("UPDATE employment SET title = 'Reederin' WHERE id = ?", twice[1]),
      ],
      [
        "a station moved to another person counts there",
        () => run("UPDATE employment SET person_id = ? WHERE id = ?", person(anna.home, null), twice[0]),
      ],
      [
        "a station that starts again counts again",
        () => run("UPDATE employment SET is_current = 1 WHERE id = ?", twice[0]),
      ],
      ["a deleted station counts no more", () => run("DELETE FROM employment WHERE id = ?", twice[1])],
      [
        "a card moved to another home takes location and titles along",
        () => run("UPDATE person SET home_account_id = ? WHERE id = ?", jonas.home, moved),
      ],
      [
        "a colleague's card shared into the team counts for the other member too",
        async () => {
          const res = await rpc(
            server,
            "people/share",
            { json: { personIds: [moved], targetAccountId: teamId } },
            { token: tokens.jonas },
          );
          expect(res.status).toBe(200);
        },
      ],
      ["a card in the trash counts no more", () => run("UPDATE person SET deleted_at = 1 WHERE id = ?", moved)],
      ["a restored card counts again", () => run("UPDATE person SET deleted_at = NULL WHERE id = ?", moved)],
      [
        "a merge moves the stations over and drops the card",
        async () => {
          merged = { keep: person(anna.home, "Kiel"), drop: person(anna.home, "Husum") };
          station(merged.drop, "Lotsin");
          station(merged.keep, "Lotsin");
          station(merged.drop, "Fischerin");
          const res = await rpc(
            server,
            "merges/mergeDirect",
            { json: { keepPersonId: merged.keep, dropPersonId: merged.drop } },
            { token: tokens.anna },
          );
          expect(res.status).toBe(200);
        },
      ],
      ["a card deleted for good takes its stations along", () => run("DELETE FROM person WHERE id = ?", moved)],
    ];
    for (const [reason, step] of steps) {
      await step();
      expect(server.db.prepare(KEPT).all(), reason).toEqual(server.db.prepare(FROM_SCRATCH).all());
      for (const who of ["anna", "jonas"] as const) {
        const res = await rpc(server, "search/suggest", { json: {} }, { token: tokens[who] });
        const { roles, locations } = res.body.json;
        expect({ roles, locations }, `${reason} (${who})`).toEqual(countedAfresh(users[who].id));
      }
    }
  });
});

describe("the kept search suggestions", () => {
  it("are dropped by exactly the writes that touch one of the user's accounts", () => {
    const { db } = server;
    const file = db.name;
    const who = (key: "anna" | "jonas") => ({ userId: users[key].id, memberships: memberships(db, users[key].id) });
    // Records seen only in their home account.
    const unshared = (table: string, home: string) =>
      (
        db
          .prepare(
            `SELECT id FROM ${table} WHERE home_account_id = ? AND deleted_at IS NULL
             AND id NOT IN (SELECT subject_id FROM record_share) LIMIT 1`,
          )
          .get(home) as { id: string }
      ).id;
    const ownCard = (home: string) => unshared("person", home);
    const ownCompany = (home: string) => unshared("company", home);
    const tag = (account: string, name: string) =>
      run("INSERT INTO tag (id, account_id, name, color) VALUES (?, ?, ?, 'blue')", randomUUID(), account, name);
    const kept = { anna: false, jonas: false };
    const steps: [reason: string, step: () => unknown, keeps: { anna: boolean; jonas: boolean }][] = [
      [
        "an interaction changes no suggestion",
        () =>
          run(
            "INSERT INTO interaction (id, person_id, user_id, kind, occurred_at) VALUES (?, ?, ?, 'call', 1)",
            randomUUID(),
            ownCard(users.anna.home),
            users.anna.id,
          ),
        { anna: true, jonas: true },
      ],
      [
        "a card added to a list changes no suggestion",
        () =>
          run(
            "INSERT OR IGNORE INTO list_member (list_id, subject_id, added_at) SELECT id, ?, 1 FROM list LIMIT 1",
            ownCard(users.anna.home),
          ),
        { anna: true, jonas: true },
      ],
      ["a tag in Jonas's own account", () => tag(users.jonas.home, "Nur Jonas"), { ...kept, anna: true }],
      ["a tag in the team", () => tag(teamId, "Für alle"), kept],
      [
        "a company renamed in Jonas's own account",
        () => run("UPDATE company SET name = 'Umbenannt AG' WHERE id = ?", ownCompany(users.jonas.home)),
        { ...kept, anna: true },
      ],
      [
        "a station of Anna's card at a company of hers",
        () =>
          run(
            "INSERT INTO employment (id, person_id, company_id, title, is_current) VALUES (?, ?, ?, 'Lotsin', 1)",
            randomUUID(),
            ownCard(users.anna.home),
            ownCompany(users.anna.home),
          ),
        { ...kept, jonas: true },
      ],
      [
        "Anna's company shared into the team",
        () =>
          run(
            "INSERT OR IGNORE INTO record_share (subject_type, subject_id, account_id, shared_by, shared_at) VALUES ('company', ?, ?, ?, 1)",
            ownCompany(users.anna.home),
            teamId,
            users.anna.id,
          ),
        kept,
      ],
      [
        "a new list of Jonas's own",
        () =>
          run(
            `INSERT INTO list (id, home_account_id, owner_user_id, name, subject_type, kind, team_visible, created_at, updated_at)
             VALUES (?, ?, ?, 'Jonas privat', 'person', 'static', 0, 1, 1)`,
            randomUUID(),
            users.jonas.home,
            users.jonas.id,
          ),
        { ...kept, anna: true },
      ],
    ];
    for (const [reason, step, keeps] of steps) {
      const before = { anna: searchSuggest(db, who("anna")), jonas: searchSuggest(db, who("jonas")) };
      step();
      // A connection of its own has nothing kept: its answers are worked out afresh.
      const fresh = openDatabase(file);
      try {
        for (const key of ["anna", "jonas"] as const) {
          const after = searchSuggest(db, who(key));
          expect(after, `${reason} (${key})`).toEqual(searchSuggest(fresh, who(key)));
          expect(after === before[key], `${reason}: kept for ${key}`).toBe(keeps[key]);
        }
      } finally {
        fresh.close();
      }
    }
  });
});
