import { randomUUID } from "node:crypto";
import fs from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { withRowsHeld } from "../src/people/network-rows";
import { DEMO_USERS } from "../src/seed/seed";
import { rpc, startSeededServer, type SeededServer, type TestServer } from "./support";

// The people list reads its rows and sort figures from a table the database keeps by triggers.
// After every kind of change the table must hold exactly what working it out afresh gives.

let server: TestServer;
let tokens: SeededServer["tokens"];
let teamId: string;
let anna: { id: string; home: string };
let jonas: { id: string; home: string };

/** Every account's rows and figures, worked out from the records themselves. */
const FROM_SCRATCH = `
  WITH members AS (SELECT account_id, user_id FROM account_member),
  rows AS (
    SELECT a.id AS account_id, a.kind, p.id AS person_id, p.origin = 'linkedin' AS from_linkedin, p.name_key FROM account a JOIN person p
      ON p.deleted_at IS NULL AND (p.home_account_id = a.id OR p.id IN (
        SELECT subject_id FROM record_share WHERE subject_type = 'person' AND account_id = a.id))
    WHERE a.kind <> 'team' OR (NOT EXISTS (SELECT 1 FROM person_link pl
      WHERE pl.account_id = a.id AND pl.person_id = p.id AND pl.primary_person_id <> p.id)
      -- a member's own card, or one linked with it, is a colleague, not a contact of the team
      AND NOT EXISTS (SELECT 1 FROM account_member cm JOIN user_setting s ON s.user_id = cm.user_id
        AND s.name = 'self_person_id' WHERE cm.account_id = a.id AND (s.value = p.id OR s.value IN (
          SELECT pl.person_id FROM person_link pl WHERE pl.account_id = a.id AND pl.primary_person_id = p.id))))),
  cards AS (
    SELECT account_id, person_id, person_id AS card FROM rows
    UNION SELECT r.account_id, r.person_id, pl.person_id FROM rows r JOIN person_link pl
      ON r.kind = 'team' AND pl.account_id = r.account_id AND pl.primary_person_id = r.person_id)
  SELECT r.account_id, r.person_id, r.from_linkedin, r.name_key,
    (SELECT max(x.score) FROM cards c JOIN members m ON m.account_id = c.account_id
       JOIN relationship x ON x.person_id = c.card AND x.user_id = m.user_id
     WHERE c.account_id = r.account_id AND c.person_id = r.person_id) AS score,
    (SELECT count(*) FROM cards c JOIN members m ON m.account_id = c.account_id
       JOIN interaction i ON i.person_id = c.card AND i.user_id = m.user_id
     WHERE c.account_id = r.account_id AND c.person_id = r.person_id) AS meetings,
    (SELECT max(i.occurred_at) FROM cards c JOIN members m ON m.account_id = c.account_id
       JOIN interaction i ON i.person_id = c.card AND i.user_id = m.user_id
     WHERE c.account_id = r.account_id AND c.person_id = r.person_id) AS last_at
  FROM rows r ORDER BY 1, 2`;

const KEPT = `SELECT account_id, person_id, from_linkedin, name_key, score, meetings, last_at FROM network_row ORDER BY 1, 2`;

async function ok(who: "anna" | "jonas", procedure: string, input: unknown) {
  const res = await rpc(server, procedure, { json: input }, { token: tokens[who] });
  expect(res.status, `${procedure} ${JSON.stringify(res.body)}`).toBe(200);
  return res.body.json;
}

const run = (sql: string, ...params: unknown[]) => server.db.prepare(sql).run(...params);
const one = <T>(sql: string, ...params: unknown[]) => server.db.prepare(sql).get(...params) as T;

/** A card of `home`, shared into the team or not, that no earlier step has used. */
const used = new Set<string>();
function card(home: string, shared: boolean): string {
  const ids = server.db
    .prepare(
      `SELECT id FROM person WHERE home_account_id = ? AND deleted_at IS NULL
         AND (id IN (SELECT subject_id FROM record_share WHERE subject_type = 'person')) = ? ORDER BY id`,
    )
    .all(home, shared ? 1 : 0) as { id: string }[];
  const id = ids.find((r) => !used.has(r.id))!.id;
  used.add(id);
  return id;
}

function interact(personId: string, userId: string, at = Date.now()): string {
  const id = randomUUID();
  run(
    "INSERT INTO interaction (id, person_id, user_id, kind, direction, occurred_at) VALUES (?, ?, ?, 'meeting', 'outbound', ?)",
    id,
    personId,
    userId,
    at,
  );
  return id;
}

beforeAll(async () => {
  ({ server, tokens, teamId } = await startSeededServer());
  const homeOf = (userId: string) =>
    one<{ id: string }>(
      "SELECT a.id FROM account a JOIN account_member m ON m.account_id = a.id WHERE a.kind = 'personal' AND m.user_id = ?",
      userId,
    ).id;
  const idOf = (email: string) => one<{ id: string }>("SELECT id FROM auth_user WHERE email = ?", email).id;
  const annaId = idOf(DEMO_USERS[0]!.email);
  const jonasId = idOf(DEMO_USERS[1]!.email);
  anna = { id: annaId, home: homeOf(annaId) };
  jonas = { id: jonasId, home: homeOf(jonasId) };
});
afterAll(() => server.stop());

describe("the people list's kept rows", () => {
  it("match the records after every kind of change", async () => {
    expect(server.db.prepare(KEPT).all()).toEqual(server.db.prepare(FROM_SCRATCH).all());

    let moved = "";
    let merged = { keep: "", drop: "" };
    let linked: string[] = [];
    const steps: [string, () => unknown][] = [
      [
        "an interaction with a team card counts in its home and in the team",
        () => {
          moved = interact(card(anna.home, true), anna.id);
        },
      ],
      ["an older interaction does not move the last one", () => interact(card(jonas.home, true), jonas.id, 1_000)],
      [
        "an interaction moved to another card counts there",
        () => run("UPDATE interaction SET person_id = ? WHERE id = ?", card(anna.home, false), moved),
      ],
      ["a deleted interaction counts no more", () => run("DELETE FROM interaction WHERE id = ?", moved)],
      [
        "a new score, a changed one and a removed one",
        () => {
          const id = card(anna.home, true);
          run("DELETE FROM relationship WHERE person_id = ?", id);
          run("INSERT INTO relationship (person_id, user_id, score) VALUES (?, ?, 10)", id, jonas.id);
          run(
            "UPDATE relationship SET score = 95 WHERE person_id = ? AND user_id = ?",
            card(jonas.home, true),
            jonas.id,
          );
          run("DELETE FROM relationship WHERE person_id = ?", card(anna.home, false));
        },
      ],
      [
        "a renamed card sorts by its new name",
        () => run("UPDATE person SET display_name = 'Ärger Zuletzt' WHERE id = ?", card(anna.home, false)),
      ],
      [
        "a card that came from LinkedIn moves to that channel",
        () => run("UPDATE person SET origin = 'linkedin' WHERE id = ?", card(anna.home, true)),
      ],
      [
        "a new card shows at home only",
        () =>
          run(
            "INSERT INTO person (id, home_account_id, display_name, created_at, updated_at) VALUES (?, ?, 'Neu Karte', 0, 0)",
            randomUUID(),
            anna.home,
          ),
      ],
      [
        "a card shared into the team shows there too",
        () => ok("anna", "people/share", { personIds: [card(anna.home, false)], targetAccountId: teamId }),
      ],
      [
        "people imported into a list arrive as rows, all at the end of the import",
        () =>
          ok("anna", "lists/importRows", {
            listId: one<{ id: string }>("SELECT id FROM list WHERE name = 'Warme Intros'").id,
            rows: [{ name: "Zoe Import", email: "zoe.import@example.org" }, { name: "Ömer Import" }],
          }),
      ],
      [
        "an imported chat counts every message for the card's rows",
        () =>
          ok("anna", "whatsapp/importChatExport", {
            personId: card(anna.home, true),
            text: fs.readFileSync(new URL("./fixtures/chat-iphone-de.txt", import.meta.url), "utf8"),
            ownName: "anna becker",
          }),
      ],
      [
        "a withdrawn share leaves the team",
        () => run("DELETE FROM record_share WHERE subject_type = 'person' AND subject_id = ?", card(jonas.home, true)),
      ],
      [
        "linked team cards become one row with the activity of both",
        async () => {
          linked = [card(anna.home, true), card(jonas.home, true)];
          interact(linked[1]!, jonas.id);
          await ok("anna", "people/link", { personIds: linked, teamAccountId: teamId });
        },
      ],
      ["activity on a linked card counts for its row", () => interact(linked[1]!, anna.id)],
      [
        "an unlinked card is a row of its own again",
        () => run("DELETE FROM person_link WHERE person_id = ?", linked[1]),
      ],
      [
        "a merge moves scores and activity over and drops the card",
        async () => {
          merged = { keep: card(anna.home, true), drop: card(anna.home, true) };
          interact(merged.drop, anna.id);
          await ok("anna", "merges/mergeDirect", { keepPersonId: merged.keep, dropPersonId: merged.drop });
        },
      ],
      [
        "a card in the trash leaves every list",
        () => ok("anna", "people/remove", { personIds: [card(anna.home, true)] }),
      ],
      [
        "a restored card is back with its figures",
        async () => {
          const [entry] = (await ok("anna", "people/deleted", {})) as { id: string }[];
          await ok("anna", "people/restore", { suppressionIds: [entry!.id] });
        },
      ],
      [
        "a card deleted for good leaves no row behind, also not through its link",
        async () => {
          const gone = card(anna.home, true);
          interact(gone, anna.id);
          await ok("anna", "people/link", { personIds: [card(jonas.home, true), gone], teamAccountId: teamId });
          run("DELETE FROM person WHERE id = ?", gone);
        },
      ],
      [
        "a card a member claims as their own leaves the team's rows",
        () => ok("jonas", "me/claim", { personId: card(anna.home, true) }),
      ],
      [
        "a card linked with the claimed one leaves with it, whichever heads the link",
        async () => {
          linked = [card(jonas.home, true), card(anna.home, true)];
          await ok("anna", "people/link", { personIds: linked, teamAccountId: teamId });
          await ok("anna", "me/claim", { personId: linked[1] });
        },
      ],
      ["claiming another card brings the first one back", () => ok("jonas", "me/claim", { personId: linked[0] })],
      ["a released claim brings the card back", () => ok("anna", "me/claim", { personId: null })],
      [
        "a member leaving takes their activity and shares out of the team",
        () => ok("jonas", "team/leave", { accountId: teamId }),
      ],
      [
        "a member joining brings their activity in",
        () =>
          run(
            "INSERT INTO account_member (account_id, user_id, role, joined_at) VALUES (?, ?, 'member', 0)",
            teamId,
            jonas.id,
          ),
      ],
    ];
    for (const [reason, step] of steps) {
      await step();
      expect(server.db.prepare(KEPT).all(), reason).toEqual(server.db.prepare(FROM_SCRATCH).all());
    }
  });

  it("are worked out once at the end of a held write, also when part of it failed", () => {
    const held = () => one<{ n: number }>("SELECT count(*) AS n FROM network_row_hold").n;
    const [a, b, c] = [card(anna.home, true), card(anna.home, false), card(anna.home, true)];
    withRowsHeld(server.db, () => {
      interact(a, anna.id);
      run("UPDATE relationship SET score = 3 WHERE person_id = ?", a);
      run("UPDATE person SET display_name = 'Zacharias Spät' WHERE id = ?", b);
      run(
        "INSERT INTO record_share (subject_type, subject_id, account_id, shared_by, shared_at) VALUES ('person', ?, ?, ?, 0)",
        b,
        teamId,
        anna.id,
      );
      // A held write inside another leaves the refresh to the outer one.
      withRowsHeld(server.db, () =>
        run("DELETE FROM account_member WHERE account_id = ? AND user_id = ?", teamId, jonas.id),
      );
      expect(held()).toBe(1);
      run(
        "INSERT INTO account_member (account_id, user_id, role, joined_at) VALUES (?, ?, 'member', 0)",
        teamId,
        jonas.id,
      );
    });
    expect(server.db.prepare(KEPT).all()).toEqual(server.db.prepare(FROM_SCRATCH).all());

    // A caller that catches a failed held write and commits what was written keeps true rows.
    server.db.transaction(() => {
      expect(() =>
        withRowsHeld(server.db, () => {
          interact(c, jonas.id);
          run("UPDATE person SET deleted_at = 1 WHERE id = ?", a);
          throw new Error("the import's next row was refused");
        }),
      ).toThrow("refused");
    })();
    expect(held()).toBe(0);
    expect(one<{ n: number }>("SELECT count(*) AS n FROM network_row_pending").n).toBe(0);
    expect(server.db.prepare(KEPT).all()).toEqual(server.db.prepare(FROM_SCRATCH).all());
  });

  it("leave a member's own card out of the team's contact list, not out of their own", async () => {
    // Anna's card of Jonas, shared into the team.
    const id = card(anna.home, true);
    const name = one<{ display_name: string }>("SELECT display_name FROM person WHERE id = ?", id).display_name;
    const scopes = { mein: { scope: "mein" }, team: { scope: "team", teamAccountId: teamId } } as const;
    const shows = async (who: "anna" | "jonas", scope: keyof typeof scopes) => {
      const input = { networkChannel: "all", search: name, ...scopes[scope] };
      const rows = (await ok(who, "people/list", { ...input, sort: "name", limit: 100 })) as { id: string }[];
      const { count } = (await ok(who, "people/total", input)) as { count: number };
      expect(count, `${who} ${scope}`).toBe(rows.length);
      return rows.some((r) => r.id === id);
    };
    await ok("jonas", "me/claim", { personId: id });
    const cases: [who: "anna" | "jonas", scope: keyof typeof scopes, shown: boolean, reason: string][] = [
      ["anna", "team", false, "the team's list: Jonas is a colleague, not a contact"],
      ["jonas", "team", false, "the same list as Jonas sees it"],
      ["anna", "mein", true, "her own network keeps the card she holds"],
    ];
    for (const [who, scope, shown, reason] of cases) expect(await shows(who, scope), reason).toBe(shown);
    await ok("jonas", "me/claim", { personId: null });
    expect(await shows("anna", "team"), "released, the card is a contact again").toBe(true);
  });
});
