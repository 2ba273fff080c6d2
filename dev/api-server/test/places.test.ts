import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { MapMarkers } from "@pylo/contract";
import { createTeam, personalAccountOf, rpc, signUp, startTestServer, type TestServer } from "./support";

// places.mapMarkers against the real server: which places people's and companies' locations
// resolve to, and whose records each scope shows.

let server: TestServer;
let ada: Awaited<ReturnType<typeof signUp>>;
let ben: Awaited<ReturnType<typeof signUp>>;
let adaHome: string;
let benHome: string;
let team: string;
let secondTeam: string;

const personalAccount = (userId: string) => personalAccountOf(server.db, userId);

function addPerson(home: string, name: string, location: string | null, deleted = false): string {
  const id = randomUUID();
  server.db
    .prepare(
      `INSERT INTO person (id, home_account_id, display_name, location, created_at, updated_at, deleted_at)
       VALUES (?, ?, ?, ?, ?, ?, ?)`,
    )
    .run(id, home, name, location, Date.now(), Date.now(), deleted ? Date.now() : null);
  return id;
}
function addCompany(home: string, name: string, city: string | null, country: string | null = "DE"): string {
  const id = randomUUID();
  server.db
    .prepare(
      "INSERT INTO company (id, home_account_id, name, hq_city, hq_country, created_at) VALUES (?, ?, ?, ?, ?, ?)",
    )
    .run(id, home, name, city, country, Date.now());
  return id;
}
const share = (type: "person" | "company", id: string, account: string, by: string) =>
  server.db
    .prepare(
      "INSERT INTO record_share (subject_type, subject_id, account_id, shared_by, shared_at) VALUES (?, ?, ?, ?, ?)",
    )
    .run(type, id, account, by, Date.now());
const join = (account: string, userId: string) =>
  server.db
    .prepare("INSERT INTO account_member (account_id, user_id, role, joined_at) VALUES (?, ?, 'member', ?)")
    .run(account, userId, Date.now());

async function markers(token: string, input: unknown, headers: Record<string, string> = {}): Promise<MapMarkers> {
  const res = await rpc(server, "places/mapMarkers", { json: input }, { token, headers });
  expect(res.status, JSON.stringify(res.body)).toBe(200);
  return res.body.json;
}
const labels = (list: { label: string }[]) => list.map((m) => m.label).sort();

beforeAll(async () => {
  server = await startTestServer();
  ada = await signUp(server, "Ada");
  ben = await signUp(server, "Ben");
  adaHome = personalAccount(ada.userId);
  benHome = personalAccount(ben.userId);
  team = createTeam(server.db, "Hafen Team", ada.userId);
  join(team, ben.userId);
  secondTeam = createTeam(server.db, "Zweites Team", ada.userId);
  // A second Basel makes the bare town name ambiguous.
  server.db
    .prepare("INSERT INTO place (id, label, lat, lng) VALUES (?, 'Basel, Deutschland', 47.6, 7.6)")
    .run(randomUUID());
});
afterAll(() => server.stop());

describe("places.mapMarkers resolves locations to places", () => {
  it.each([
    ["a town name alone", "Berlin", "Berlin, Deutschland"],
    ["the whole label, in any case and spacing", "  köln,   DEUTSCHLAND ", "Köln, Deutschland"],
    ["a town with umlauts", "München", "München, Deutschland"],
    ["an ambiguous town with its country", "Basel, Schweiz", "Basel, Schweiz"],
    ["an ambiguous town alone is not guessed", "Basel", undefined],
    ["an unknown place", "Atlantis", undefined],
    ["a blank location", "   ", undefined],
  ])("%s", async (_reason, location, place) => {
    const owner = await signUp(server);
    const id = addPerson(personalAccount(owner.userId), "Greta Gast", location);
    const { people } = await markers(owner.token, { scope: "mein" });
    if (place === undefined) {
      expect(people).toEqual([]);
      return;
    }
    const row = server.db.prepare("SELECT lat, lng FROM place WHERE label = ?").get(place) as {
      lat: number;
      lng: number;
    };
    expect(people).toEqual([
      { kind: "person", lat: row.lat, lng: row.lng, label: "Greta Gast", placeLabel: place, href: `/personen/${id}` },
    ]);
  });

  it.each([
    ["the country code settles an ambiguous town", "Basel", "CH", "Basel, Schweiz"],
    ["a town abroad by its code", "Wien", "AT", "Wien, Österreich"],
    ["a town without a country", "Hamburg", null, "Hamburg, Deutschland"],
    ["a code that names no country", "Bremen", "X1", "Bremen, Deutschland"],
    ["an ambiguous town with no country", "Basel", null, undefined],
  ])("companies: %s", async (_reason, city, country, place) => {
    const owner = await signUp(server);
    const id = addCompany(personalAccount(owner.userId), "Kranich <Labs> & Co", city, country);
    const { companies, people } = await markers(owner.token, { scope: "mein" });
    expect(people).toEqual([]);
    if (place === undefined) {
      expect(companies).toEqual([]);
      return;
    }
    // Labels go out as they are; the screen escapes them.
    expect(companies).toMatchObject([
      { kind: "company", label: "Kranich <Labs> & Co", placeLabel: place, href: `/companies/${id}` },
    ]);
  });

  it("leaves deleted records out", async () => {
    const owner = await signUp(server);
    const home = personalAccount(owner.userId);
    addPerson(home, "Weg", "Berlin", true);
    server.db
      .prepare("UPDATE company SET deleted_at = ? WHERE id = ?")
      .run(Date.now(), addCompany(home, "Weg GmbH", "Berlin"));
    expect(await markers(owner.token, { scope: "mein" })).toEqual({ people: [], companies: [] });
  });
});

describe("places.mapMarkers follows the scope", () => {
  let adaOwn: string;
  let adaShared: string;
  let benOwn: string;
  let teamPerson: string;
  let linkedCard: string;

  beforeAll(() => {
    adaOwn = addPerson(adaHome, "Ada privat", "Berlin");
    adaShared = addPerson(adaHome, "Ada geteilt", "Hamburg");
    share("person", adaShared, team, ada.userId);
    benOwn = addPerson(benHome, "Ben privat", "Kiel");
    teamPerson = addPerson(team, "Team Person", "Leipzig");
    linkedCard = addPerson(team, "Team Person (Karte von Ben)", "Dresden");
    server.db
      .prepare(
        "INSERT INTO person_link (account_id, person_id, primary_person_id, linked_by, linked_at) VALUES (?, ?, ?, ?, ?)",
      )
      .run(team, linkedCard, teamPerson, ben.userId, Date.now());
    addCompany(team, "Team Firma", "Bremen");
    addCompany(adaHome, "Ada Firma", "Bonn");
    addPerson(secondTeam, "Zweites Team Person", "Mainz");
  });

  it("shows the own account in scope mein", async () => {
    const { people, companies } = await markers(ada.token, { scope: "mein" });
    expect(labels(people)).toEqual(["Ada geteilt", "Ada privat"]);
    expect(labels(companies)).toEqual(["Ada Firma"]);
    expect(people.map((p) => p.href)).toContain(`/personen/${adaOwn}`);
  });

  it("shows a named team's records and what was shared into it, one row per linked person", async () => {
    for (const token of [ada.token, ben.token]) {
      const { people, companies } = await markers(token, { scope: "team", teamAccountId: team });
      expect(labels(people)).toEqual(["Ada geteilt", "Team Person"]);
      expect(labels(companies)).toEqual(["Team Firma"]);
    }
    const { people } = await markers(ben.token, { scope: "team", teamAccountId: team });
    expect(people.map((p) => p.href)).not.toContain(`/personen/${benOwn}`);
  });

  it("takes the chosen workspace, else the first team joined, when the team is not named", async () => {
    const first = await markers(ada.token, { scope: "team" });
    expect(labels(first.people)).toEqual(["Ada geteilt", "Team Person"]);
    const chosen = await markers(ada.token, { scope: "team" }, { "x-pylo-account": secondTeam });
    expect(labels(chosen.people)).toEqual(["Zweites Team Person"]);
  });

  it("refuses a team the user is not in", async () => {
    const res = await rpc(
      server,
      "places/mapMarkers",
      { json: { scope: "team", teamAccountId: secondTeam } },
      {
        token: ben.token,
      },
    );
    expect(res.status).toBe(403);
  });

  // One rule for "team" without any team, as every screen shows it: the own data beside the notice.
  it.each([
    ["places/mapMarkers", (body: any) => [body.people.length, body.companies.length]],
    ["companies/total", (body: any) => body.count],
    ["companies/list", (body: any) => body.length],
    ["legalOrganisations/total", (body: any) => body.count],
    ["people/total", (body: any) => body.count],
    ["people/list", (body: any) => body.length],
  ])("%s reads the own account in scope team for a user without any team", async (procedure, figure) => {
    const loner = await signUp(server);
    const home = personalAccount(loner.userId);
    addPerson(home, "Allein", "Berlin");
    addCompany(home, "Allein GmbH", "Bonn");
    server.db
      .prepare("INSERT INTO legal_organisation (id, home_account_id, name, created_at) VALUES (?, ?, ?, ?)")
      .run(randomUUID(), home, "Allein Holding GmbH", Date.now());
    const read = async (input: object) => {
      const res = await rpc(server, procedure, { json: input }, { token: loner.token });
      expect(res.status, procedure).toBe(200);
      return figure(res.body.json);
    };
    const own = await read({ scope: "mein" });
    expect(JSON.stringify(own)).not.toMatch(/^(0|\[0,0\])$/);
    expect(await read({ scope: "team" })).toEqual(own);
  });
});
