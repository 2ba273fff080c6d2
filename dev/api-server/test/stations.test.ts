import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { DEMO_USERS } from "../src/seed/seed";
import { SHOWCASE } from "../src/seed/seed-companies";
import { STATION_SHOWCASE } from "../src/seed/seed-stations";
import { demoCalls, type DemoUser, rpc, type SeededServer, startSeededServer, type TestServer } from "./support";

// A person's stations and the companies created for them, against the real server and the demo data.

let server: TestServer;
let tokens: SeededServer["tokens"];
let teamId: string;

type Who = DemoUser;
const { call, ok } = demoCalls(() => ({ server, tokens }));

const userId = (who: Who) =>
  (
    server.db.prepare("SELECT id FROM auth_user WHERE email = ?").get(DEMO_USERS[who === "anna" ? 0 : 1]!.email) as {
      id: string;
    }
  ).id;
async function stationsOf(who: Who, personId: string): Promise<any[]> {
  return (await ok(who, "people/get", { id: personId })).facts?.companies ?? [];
}
const idOf = (table: "person" | "company", name: string) =>
  (
    server.db
      .prepare(`SELECT id FROM ${table} WHERE ${table === "person" ? "display_name" : "name"} = ?`)
      .get(name) as { id: string }
  ).id;

/** A fresh card of Anna's, optionally shared into the demo team. */
function annasPerson(shared = false): string {
  const home = (
    server.db
      .prepare(
        "SELECT home_account_id AS id FROM person WHERE display_name = ? AND home_account_id IS NOT NULL LIMIT 1",
      )
      .get(STATION_SHOWCASE.person) as { id: string }
  ).id;
  const id = randomUUID();
  server.db
    .prepare(
      "INSERT INTO person (id, home_account_id, display_name, origin, created_at, updated_at) VALUES (?, ?, ?, 'manual', 0, 0)",
    )
    .run(id, home, `Testperson ${id.slice(0, 6)}`);
  if (shared) {
    server.db
      .prepare(
        "INSERT INTO record_share (subject_type, subject_id, account_id, shared_by, shared_at) VALUES ('person', ?, ?, ?, 0)",
      )
      .run(id, teamId, userId("anna"));
  }
  return id;
}

beforeAll(async () => {
  ({ server, tokens, teamId } = await startSeededServer());
});
afterAll(() => server.stop());

describe("the demo history", () => {
  it("reads current stations first, links known companies and keeps typed ones as names", async () => {
    const stations = await stationsOf("anna", idOf("person", STATION_SHOWCASE.person));
    expect(stations.map((s) => [s.name, s.current, s.companyLocalId !== null])).toEqual([
      [SHOWCASE.siblingBrand, true, true],
      [SHOWCASE.siblingBrand, false, true],
      [STATION_SHOWCASE.unlinkedCompany, false, false],
      ["Brightwave Analytics", false, true],
    ]);
    expect(stations.at(-1)).toMatchObject({ since: "2012-10-01", manual: false });
  });
});

describe("people.addStation", () => {
  const cases: { why: string; input: Record<string, string>; expected: Record<string, unknown> }[] = [
    {
      why: "a known company name, typed in another case, links the record",
      input: { company: SHOWCASE.brand.toUpperCase(), role: "CFO", from: "2020" },
      expected: { name: SHOWCASE.brand, role: "CFO", since: "2020", until: null, current: true, manual: true },
    },
    {
      why: "an unknown name stays a name of its own",
      input: { company: "  Werft Achtern  ", to: "2019-05" },
      expected: { name: "Werft Achtern", companyLocalId: null, role: null, until: "2019-05", current: false },
    },
    {
      why: "blank role and description are no values",
      input: { company: "Werft Achtern", role: "   ", description: "" },
      expected: { role: null, description: null },
    },
  ];
  it.each(cases)("$why", async ({ input, expected }) => {
    const personId = annasPerson();
    await ok("anna", "people/addStation", { personId, ...input });
    const [station] = await stationsOf("anna", personId);
    expect(station).toMatchObject(expected);
    if (input.company!.toLowerCase() === SHOWCASE.brand.toLowerCase()) {
      expect(station!.companyLocalId).toBe(idOf("company", SHOWCASE.brand));
    }
  });
});

describe("people.updateStation and people.removeStation", () => {
  async function stationOf(personId: string, company: string) {
    await ok("anna", "people/addStation", { personId, company, role: "Beirat", from: "2018-01" });
    return (await stationsOf("anna", personId))[0]!;
  }

  it("replaces every field: omitted ones are cleared, an end ends the station", async () => {
    const personId = annasPerson();
    const station = await stationOf(personId, SHOWCASE.brand);
    await ok("anna", "people/updateStation", {
      factId: station.id,
      company: SHOWCASE.brand,
      description: "Aufsicht",
      to: "2021-12",
    });
    expect((await stationsOf("anna", personId))[0]).toMatchObject({
      companyLocalId: station.companyLocalId,
      role: null,
      since: null,
      until: "2021-12",
      description: "Aufsicht",
      current: false,
    });
  });

  const relinks: { why: string; company: string; linkedTo: string | null }[] = [
    { why: "the shown name keeps the link", company: SHOWCASE.brand, linkedTo: SHOWCASE.brand },
    { why: "another known company relinks", company: SHOWCASE.siblingBrand, linkedTo: SHOWCASE.siblingBrand },
    { why: "an unknown name unlinks", company: "Irgendwas Neues", linkedTo: null },
  ];
  it.each(relinks)("renaming the company: $why", async ({ company, linkedTo }) => {
    const personId = annasPerson();
    const station = await stationOf(personId, SHOWCASE.brand);
    await ok("anna", "people/updateStation", { factId: station.id, company, role: "Beirat", from: "2018-01" });
    const [after] = await stationsOf("anna", personId);
    expect(after).toMatchObject({ name: company, role: "Beirat", since: "2018-01" });
    expect(after!.companyLocalId).toBe(linkedTo && idOf("company", linkedTo));
  });

  it("removes only the station named", async () => {
    const personId = annasPerson();
    const first = await stationOf(personId, "Eins");
    await stationOf(personId, "Zwei");
    await ok("anna", "people/removeStation", { factId: first.id });
    expect((await stationsOf("anna", personId)).map((s) => s.name)).toEqual(["Zwei"]);
  });
});

describe("station access and input", () => {
  it("lets a colleague change stations of a card shared into the team", async () => {
    const personId = annasPerson(true);
    await ok("jonas", "people/addStation", { personId, company: "Teamfirma" });
    expect((await stationsOf("anna", personId)).map((s) => s.name)).toEqual(["Teamfirma"]);
  });

  it("links a station's company only for readers who may open that company", async () => {
    const personId = annasPerson(true);
    const company = `Privatfirma ${personId.slice(0, 6)}`;
    const { id: companyId } = await ok("anna", "companies/create", { name: company, domain: "" });
    await ok("anna", "people/addStation", { personId, company });
    expect((await stationsOf("anna", personId))[0]).toMatchObject({ name: company, companyLocalId: companyId });
    expect((await stationsOf("jonas", personId))[0]).toMatchObject({ name: company, companyLocalId: null });
  });

  it("refuses what the caller may not see or send, and changes nothing", async () => {
    const personId = annasPerson();
    await ok("anna", "people/addStation", { personId, company: "Bleibt", role: "Bleibt" });
    const factId = (await stationsOf("anna", personId))[0]!.id;
    const refusals: { why: string; who: Who | null; procedure: string; input: unknown; status: number }[] = [
      {
        why: "not signed in",
        who: null,
        procedure: "people/addStation",
        input: { personId, company: "X" },
        status: 401,
      },
      {
        why: "another user's private card",
        who: "jonas",
        procedure: "people/addStation",
        input: { personId, company: "X" },
        status: 404,
      },
      {
        why: "a station of another user's private card",
        who: "jonas",
        procedure: "people/updateStation",
        input: { factId, company: "X" },
        status: 404,
      },
      {
        why: "removing it",
        who: "jonas",
        procedure: "people/removeStation",
        input: { factId },
        status: 404,
      },
      {
        why: "an unknown station",
        who: "anna",
        procedure: "people/updateStation",
        input: { factId: randomUUID(), company: "X" },
        status: 404,
      },
      {
        why: "a blank company",
        who: "anna",
        procedure: "people/updateStation",
        input: { factId, company: "  " },
        status: 400,
      },
      {
        why: "a month without its leading zero",
        who: "anna",
        procedure: "people/updateStation",
        input: { factId, company: "X", from: "2015-6" },
        status: 400,
      },
      {
        why: "a month that does not exist",
        who: "anna",
        procedure: "people/updateStation",
        input: { factId, company: "X", to: "2015-13" },
        status: 400,
      },
      {
        why: "a full date",
        who: "anna",
        procedure: "people/addStation",
        input: { personId, company: "X", from: "2015-06-01" },
        status: 400,
      },
    ];
    for (const { why, who, procedure, input, status } of refusals) {
      const res = who ? await call(who, procedure, input) : await rpc(server, procedure, { json: input });
      expect(res.status, why).toBe(status);
    }
    expect(await stationsOf("anna", personId)).toEqual([expect.objectContaining({ name: "Bleibt", role: "Bleibt" })]);
  });
});

describe("companies.create", () => {
  const companyRow = (id: string) =>
    server.db.prepare("SELECT home_account_id, domain, website, origin FROM company WHERE id = ?").get(id) as {
      home_account_id: string;
      domain: string | null;
      website: string | null;
      origin: string;
    };
  const queued = (id: string) =>
    server.db.prepare("SELECT count(*) AS n FROM enrichment_request WHERE subject_id = ?").get(id) as { n: number };

  it("creates a company in the user's own account and queues its profile", async () => {
    const created = await ok("anna", "companies/create", { name: " Hafenkontor ", domain: "hafenkontor.example" });
    expect(created).toMatchObject({ name: "Hafenkontor", existing: false });
    expect(companyRow(created.id)).toMatchObject({
      domain: "hafenkontor.example",
      website: "https://hafenkontor.example",
      origin: "manual",
    });
    expect(queued(created.id).n).toBe(1);
  });

  it("reuses the company a domain belongs to, however the domain is written", async () => {
    const first = await ok("anna", "companies/create", { name: "Lotsenhaus", domain: "lotsenhaus.example" });
    for (const domain of ["LOTSENHAUS.example", "https://www.lotsenhaus.example/kontakt", "lotsenhaus.example."]) {
      const again = await ok("anna", "companies/create", { name: "Lotsenhaus Nord", domain });
      expect(again, domain).toEqual({ id: first.id, name: "Lotsenhaus", existing: true });
    }
  });

  it("reuses only companies the user can see", async () => {
    const annas = await ok("anna", "companies/create", { name: "Privatfirma", domain: "privatfirma.example" });
    const jonas = await ok("jonas", "companies/create", { name: "Eigene", domain: "privatfirma.example" });
    expect(jonas.existing).toBe(false);
    expect(jonas.id).not.toBe(annas.id);

    server.db
      .prepare(
        "INSERT INTO record_share (subject_type, subject_id, account_id, shared_by, shared_at) VALUES ('company', ?, ?, ?, 0)",
      )
      .run(annas.id, teamId, userId("anna"));
    const shared = await ok("jonas", "companies/create", { name: "Noch eine", domain: "privatfirma.example" });
    // His own company of that domain comes before the one shared with him.
    expect(shared).toEqual({ id: jonas.id, name: "Eigene", existing: true });
  });

  it("takes a company without domain and refuses a domain that is no public host", async () => {
    const plain = await ok("anna", "companies/create", { name: "Ohne Netz", domain: "" });
    expect(companyRow(plain.id).domain).toBeNull();
    expect(queued(plain.id).n).toBe(0);
    for (const input of [
      { name: "Lokal", domain: "localhost" },
      { name: "Kein Punkt", domain: "intranet" },
      { name: "", domain: "leer.example" },
    ]) {
      expect((await call("anna", "companies/create", input)).status, JSON.stringify(input)).toBe(400);
    }
  });
});
