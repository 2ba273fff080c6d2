import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createTeam, rpc, signUp, startTestServer, type TestServer } from "./support";

// Changes that move cards between owners or teams never widen who sees a card. The user "both" is
// in team A (with "colleague") and team B (with "outsider").

let server: TestServer;
type User = Awaited<ReturnType<typeof signUp>>;
const users = {} as Record<"both" | "colleague" | "outsider", User>;
const teams = {} as Record<"A" | "B", string>;
const homes = {} as Record<keyof typeof users, string>;

function join(team: string, user: User) {
  server.db
    .prepare("INSERT INTO account_member (account_id, user_id, role, joined_at) VALUES (?, ?, 'member', ?)")
    .run(team, user.userId, Date.now());
}

/** A card at home in `home`, shared into `shares`. */
function card(name: string, home: string, shares: string[] = [], sharedBy = users.both.userId): string {
  const id = randomUUID();
  const now = Date.now();
  server.db
    .prepare(
      "INSERT INTO person (id, home_account_id, display_name, origin, created_at, updated_at) VALUES (?, ?, ?, 'manual', ?, ?)",
    )
    .run(id, home, name, now, now);
  for (const account of shares) {
    server.db
      .prepare(
        "INSERT INTO record_share (subject_type, subject_id, account_id, shared_by, shared_at) VALUES ('person', ?, ?, ?, ?)",
      )
      .run(id, account, sharedBy, now);
  }
  return id;
}

function audience(personId: string): string[] {
  return (
    server.db
      .prepare(
        `SELECT home_account_id AS a FROM person WHERE id = @id
         UNION SELECT account_id FROM record_share WHERE subject_type = 'person' AND subject_id = @id ORDER BY 1`,
      )
      .all({ id: personId }) as { a: string }[]
  ).map((r) => r.a);
}

async function teamRows(user: User, team: string): Promise<string[]> {
  const res = await rpc(
    server,
    "people/list",
    { json: { scope: "team", teamAccountId: team, limit: 100 } },
    { token: user.token },
  );
  expect(res.status).toBe(200);
  return (res.body.json as { id: string }[]).map((p) => p.id);
}

beforeAll(async () => {
  // Refusals come back from a real reader thread with their codes, as in the running server.
  server = await startTestServer({ readers: 1 });
  users.both = await signUp(server, "Beide Teams");
  users.colleague = await signUp(server, "Kollegin A");
  users.outsider = await signUp(server, "Kollege B");
  teams.A = createTeam(server.db, "Team A", users.colleague.userId);
  teams.B = createTeam(server.db, "Team B", users.outsider.userId);
  join(teams.A, users.both);
  join(teams.B, users.both);
  for (const [key, user] of Object.entries(users)) {
    homes[key as keyof typeof users] = (
      server.db
        .prepare(
          "SELECT a.id FROM account a JOIN account_member m ON m.account_id = a.id WHERE a.kind = 'personal' AND m.user_id = ?",
        )
        .get(user.userId) as { id: string }
    ).id;
  }
});
afterAll(() => server.stop());

describe("merges.mergeDirect keeps the kept card's visibility", () => {
  const A = () => teams.A;
  const B = () => teams.B;
  it.each([
    {
      reason: "an own card shared into B would carry a colleague's card seen only by A into B",
      drop: () => ({ home: homes.both, shares: [B()] }),
      keep: () => ({ home: homes.colleague, shares: [A()], by: users.colleague.userId }),
      status: 403,
      outsiderSees: false,
    },
    {
      reason: "an own card shared into B would carry team A's own card into B",
      drop: () => ({ home: homes.both, shares: [B()] }),
      keep: () => ({ home: A(), shares: [], by: users.colleague.userId }),
      status: 403,
      outsiderSees: false,
    },
    {
      reason: "a private own card adds no audience to the colleague's card",
      drop: () => ({ home: homes.both, shares: [] }),
      keep: () => ({ home: homes.colleague, shares: [A()], by: users.colleague.userId }),
      status: 200,
      outsiderSees: false,
    },
    {
      reason: "both cards already seen by A",
      drop: () => ({ home: homes.both, shares: [A()] }),
      keep: () => ({ home: homes.colleague, shares: [A()], by: users.colleague.userId }),
      status: 200,
      outsiderSees: false,
    },
    {
      reason: "the user may share their own kept card into their own team B",
      drop: () => ({ home: homes.both, shares: [B()] }),
      keep: () => ({ home: homes.both, shares: [A()], by: users.both.userId }),
      status: 200,
      outsiderSees: true,
    },
  ])("$reason", async ({ drop, keep, status, outsiderSees }) => {
    const d = drop();
    const k = keep();
    const dropId = card("Dora Drop", d.home, d.shares);
    const keepId = card("Karl Keep", k.home, k.shares, k.by);
    const before = audience(keepId);

    const res = await rpc(
      server,
      "merges/mergeDirect",
      { json: { keepPersonId: keepId, dropPersonId: dropId } },
      { token: users.both.token },
    );

    expect(res.status, JSON.stringify(res.body)).toBe(status);
    if (status === 403) {
      expect(res.body.json.message).toMatch(/Zusammenführen geht nicht/);
      expect(audience(keepId)).toEqual(before);
    } else if (!outsiderSees) {
      expect(audience(keepId)).toEqual(before);
    }
    expect((await teamRows(users.outsider, teams.B)).includes(keepId)).toBe(outsiderSees);
    // Whoever cannot see the card cannot change it either.
    const tagged = await rpc(
      server,
      "tags/assignMany",
      { json: { personIds: [keepId], name: "Fremd" } },
      { token: users.outsider.token },
    );
    expect(tagged.body.json.assigned).toBe(outsiderSees ? 1 : 0);
  });

  it("hands a team group the dropped card headed over to the kept card", async () => {
    const dropId = card("Gerd Gruppe", homes.both, [teams.A]);
    const memberId = card("Mia Mitglied", homes.colleague, [teams.A], users.colleague.userId);
    const keepId = card("Karla Keep", homes.colleague, [teams.A], users.colleague.userId);
    const linked = await rpc(
      server,
      "people/link",
      { json: { personIds: [dropId, memberId], teamAccountId: teams.A } },
      { token: users.both.token },
    );
    expect(linked.status).toBe(200);

    const merged = await rpc(
      server,
      "merges/mergeDirect",
      { json: { keepPersonId: keepId, dropPersonId: dropId } },
      { token: users.both.token },
    );
    expect(merged.status).toBe(200);

    const rows = await teamRows(users.colleague, teams.A);
    expect(rows).toContain(keepId);
    expect(rows).not.toContain(dropId);
    // The member is shown through the kept card's row, not lost behind a card in the trash.
    expect(rows).not.toContain(memberId);
    const group = server.db
      .prepare("SELECT primary_person_id AS p FROM person_link WHERE account_id = ? AND person_id = ?")
      .get(teams.A, memberId) as { p: string };
    expect(group.p).toBe(keepId);
  });
});
