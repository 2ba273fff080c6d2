import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { DEMO_USERS } from "../src/seed/seed";
import { SHOWCASE } from "../src/seed/seed-companies";
import { demoCalls, type SeededServer, startSeededServer, type TestServer } from "./support";

// The companies, legal-entity and company-duplicate procedures against the real server and the demo data.

let server: TestServer;
let tokens: SeededServer["tokens"];
let teamId: string;
let annaHome: string;

const { call, ok } = demoCalls(() => ({ server, tokens }));

const idOf = (table: "company" | "legal_organisation", name: string) =>
  (server.db.prepare(`SELECT id FROM ${table} WHERE name = ? AND deleted_at IS NULL`).get(name) as { id: string }).id;
const ownCompanies = (n: number) =>
  (
    server.db
      .prepare(
        `SELECT id FROM company WHERE home_account_id = ? AND deleted_at IS NULL
         AND id NOT IN (SELECT subject_id FROM record_share) AND legal_org_id IS NULL ORDER BY name LIMIT ?`,
      )
      .all(annaHome, n) as { id: string }[]
  ).map((r) => r.id);

beforeAll(async () => {
  ({ server, tokens, teamId } = await startSeededServer());
  annaHome = (
    server.db.prepare("SELECT id FROM account WHERE kind = 'personal' AND name = ?").get(DEMO_USERS[0]!.name) as {
      id: string;
    }
  ).id;
});
afterAll(() => server.stop());

describe("companies.list and companies.total", () => {
  it("pages through exactly what the total counts, in name order", async () => {
    const total = (await ok("anna", "companies/total", {})).count as number;
    expect(total).toBeGreaterThan(50);
    const names: string[] = [];
    const ids = new Set<string>();
    for (let offset = 0; offset < total; offset += 50) {
      const page = (await ok("anna", "companies/list", { sort: "name", limit: 50, offset })) as {
        id: string;
        name: string;
      }[];
      for (const c of page) {
        ids.add(c.id);
        names.push(c.name);
      }
    }
    expect(ids.size).toBe(total);
    const collator = new Intl.Collator("de", { sensitivity: "base" });
    for (let i = 1; i < names.length; i++) expect(collator.compare(names[i - 1]!, names[i]!)).toBeLessThanOrEqual(0);
  });

  it("searches name and domain alike for list and total", async () => {
    for (const search of ["nordwind", "kontor-eins.example"]) {
      const list = (await ok("anna", "companies/list", { search, sort: "name" })) as { name: string }[];
      const { count } = await ok("anna", "companies/total", { search });
      expect(list.length, search).toBe(count);
      expect(list.length, search).toBeGreaterThan(0);
    }
  });

  it("counts the people of a company and sorts the busiest first by interactions", async () => {
    const rows = (await ok("anna", "companies/list", { search: SHOWCASE.brand })) as {
      name: string;
      personCount: number;
    }[];
    expect(rows.find((r) => r.name === SHOWCASE.brand)?.personCount).toBe(4);
    const byInteractions = (await ok("anna", "companies/list", { sort: "interactions", limit: 5 })) as unknown[];
    expect(byInteractions).toHaveLength(5);
  });

  it("marks the team's rows by origin and refuses a team the user is not in", async () => {
    const rows = (await ok("anna", "companies/list", { scope: "team", teamAccountId: teamId, limit: 100 })) as {
      origin?: string;
    }[];
    expect(new Set(rows.map((r) => r.origin))).toEqual(new Set(["team", "both"]));
    const other = await call("anna", "companies/list", {
      scope: "team",
      teamAccountId: "00000000-0000-4000-8000-000000000000",
    });
    expect(other.status).toBe(403);
  });
});

describe("companies.get and companies.people", () => {
  it("answers the brand with its legal organisation, siblings, tags, addresses and people", async () => {
    const profile = await ok("anna", "companies/get", { id: idOf("company", SHOWCASE.brand) });
    expect(profile).toMatchObject({
      name: SHOWCASE.brand,
      domain: "nordwind-rides.example",
      isBrandOfLegalOrg: true,
      legalOrganisation: { name: "Nordwind Mobility" },
      siblingBrands: [{ name: SHOWCASE.siblingBrand }],
      personCount: 4,
      emails: [{ email: "hallo@nordwind-rides.example" }],
    });
    expect(profile.tags.map((t: { name: string }) => t.name)).toEqual(["Kunde", "Partner"]);
    const people = (await ok("anna", "companies/people", { companyLocalId: idOf("company", SHOWCASE.brand) })) as {
      score: number | null;
      role: string;
    }[];
    expect(people.map((p) => p.score)).toEqual([88, 67, 45, null]);
    expect(people[0]!.role).toBe("Geschäftsführerin");
  });

  it("hides another user's own companies as if they did not exist", async () => {
    const id = idOf("company", SHOWCASE.brand);
    for (const procedure of ["companies/get", "companies/people"]) {
      const input = procedure === "companies/get" ? { id } : { companyLocalId: id };
      expect((await call("jonas", procedure, input)).status, procedure).toBe(404);
    }
  });
});

describe("companies.enrich", () => {
  const company = () => idOf("company", SHOWCASE.duplicateByName[1]);

  it.each([
    ["a loopback tip address", { tipUrls: ["http://127.0.0.1:3000/admin"] }],
    ["a private network tip address", { tipUrls: ["https://192.168.1.10/"] }],
    ["a tip address that is not http(s)", { tipUrls: ["file:///etc/passwd"] }],
    ["a host without a dot", { tipUrls: ["http://intranet/"] }],
    ["six tip addresses", { tipUrls: Array.from({ length: 6 }, (_, i) => `https://example.com/${i}`) }],
    ["a domain with a path", { domain: "example.com/x" }],
    ["a local domain", { domain: "printer.local" }],
  ])("refuses %s", async (_reason, extra) => {
    const res = await call("anna", "companies/enrich", { companyLocalId: company(), ...extra });
    expect(res.status).toBe(400);
  });

  it("records the request and resolves a domain that another company already has to that company", async () => {
    const target = company();
    const existing = await ok("anna", "companies/enrich", { companyLocalId: target, domain: "Brightwave.example" });
    expect(existing).toEqual({ queued: false, companyLocalId: idOf("company", SHOWCASE.duplicateByName[0]) });
    const queued = await ok("anna", "companies/enrich", {
      companyLocalId: target,
      domain: "brightwave-hh.example",
      tipUrls: ["https://brightwave-hh.example/about"],
    });
    expect(queued).toEqual({ queued: true, companyLocalId: target });
    expect((await ok("anna", "companies/get", { id: target })).domain).toBe("brightwave-hh.example");
    const request = server.db
      .prepare("SELECT tip_urls_json FROM enrichment_request WHERE subject_id = ? ORDER BY requested_at DESC")
      .get(target) as { tip_urls_json: string };
    expect(JSON.parse(request.tip_urls_json)).toEqual(["https://brightwave-hh.example/about"]);
  });

  it("refuses companies the user cannot see", async () => {
    expect((await call("jonas", "companies/enrich", { companyLocalId: company() })).status).toBe(404);
  });
});

describe("companies changes", () => {
  it("shares into a team of the user only", async () => {
    const foreign = await call("anna", "companies/share", {
      companyLocalIds: ownCompanies(1),
      targetAccountId: "00000000-0000-4000-8000-000000000000",
    });
    expect(foreign.status).toBe(403);
  });

  it("links two companies the team sees into one row of the team's view", async () => {
    // The first two by name, not by id: ids are random, and every run should link the same pair.
    const shared = (
      server.db
        .prepare(
          `SELECT c.id FROM company c WHERE c.deleted_at IS NULL AND (c.home_account_id = ? OR c.id IN
             (SELECT subject_id FROM record_share WHERE subject_type = 'company' AND account_id = ?)) ORDER BY c.name LIMIT 2`,
        )
        .all(teamId, teamId) as { id: string }[]
    ).map((r) => r.id);
    const before = (await ok("anna", "companies/total", { scope: "team", teamAccountId: teamId })).count;
    expect(await ok("anna", "companies/link", { companyLocalIds: shared, teamAccountId: teamId })).toEqual({
      linked: 2,
    });
    expect((await ok("anna", "companies/total", { scope: "team", teamAccountId: teamId })).count).toBe(before - 1);
    const [privateOne] = ownCompanies(1);
    const refused = await call("anna", "companies/link", {
      companyLocalIds: [shared[0], privateOne],
      teamAccountId: teamId,
    });
    expect(refused.status).toBe(400);
  });

  it("creates a static company list that companies can be added to", async () => {
    const list = await ok("anna", "lists/create", { name: "  Neue Liste ", subjectType: "company" });
    expect(list).toMatchObject({ name: "Neue Liste", kind: "static" });
    expect(await ok("anna", "lists/addMembers", { listId: list.id, subjectIds: ownCompanies(2) })).toEqual({
      added: 2,
      notAdded: [],
    });
    expect((await call("anna", "lists/create", { name: " ", subjectType: "company" })).status).toBe(400);
  });
});

describe("what a user may change among the companies they see", () => {
  const jonasHome = () =>
    (
      server.db.prepare("SELECT id FROM account WHERE kind = 'personal' AND name = ?").get(DEMO_USERS[1]!.name) as {
        id: string;
      }
    ).id;
  const jonasCompany = (shared: boolean) =>
    (
      server.db
        .prepare(
          `SELECT id FROM company WHERE home_account_id = ? AND deleted_at IS NULL
             AND (id IN (SELECT subject_id FROM record_share WHERE account_id = ?)) = ?
             AND id NOT IN (SELECT company_id FROM company_link) ORDER BY name LIMIT 1`,
        )
        .get(jonasHome(), teamId, shared ? 1 : 0) as { id: string }
    ).id;
  const annasShared = () =>
    (
      server.db
        .prepare(
          `SELECT id FROM company WHERE home_account_id = ? AND deleted_at IS NULL
             AND id IN (SELECT subject_id FROM record_share WHERE account_id = ?)
             AND id NOT IN (SELECT company_id FROM company_link) ORDER BY name LIMIT 1`,
        )
        .get(annaHome, teamId) as { id: string }
    ).id;
  // Anna's companies from the end of the alphabet, clear of the pairs the duplicates test expects.
  const annasLast = () =>
    (
      server.db
        .prepare(
          `SELECT id FROM company WHERE home_account_id = ? AND deleted_at IS NULL AND legal_org_id IS NULL
             AND id NOT IN (SELECT subject_id FROM record_share) ORDER BY name DESC LIMIT 1`,
        )
        .get(annaHome) as { id: string }
    ).id;

  it.each([
    ["companies/remove", "removed"],
    ["companies/share", "shared"],
  ])("%s changes the own companies of a mixed selection and says which it left and why", async (procedure, key) => {
    const own = annasLast();
    const colleagues = jonasCompany(true);
    const hidden = jonasCompany(false);
    const input = { companyLocalIds: [own, colleagues, hidden], targetAccountId: teamId };
    const res = await ok("anna", procedure, input);
    expect(res).toEqual({
      [key]: 1,
      refused: [
        { id: colleagues, reason: "notOwn" }, // the colleague's company, seen through the team
        { id: hidden, reason: "notFound" }, // the colleague's private company: as if it did not exist
      ],
    });
    // Nothing of Jonas's changed: both still there, and the private one still private.
    expect((await call("jonas", "companies/get", { id: colleagues })).status).toBe(200);
    expect((await call("anna", "companies/get", { id: hidden })).status).toBe(404);
    // A selection of nothing but others' companies changes nothing and says so.
    const none = await ok("anna", procedure, { companyLocalIds: [colleagues], targetAccountId: teamId });
    expect(none).toEqual({ [key]: 0, refused: [{ id: colleagues, reason: "notOwn" }] });
  });

  it("tells on every row and profile what the user may do with it", async () => {
    type Row = { id: string; origin: string; can: Record<string, boolean> };
    // Every row of the team's view: where a company lands depends on the demo data's dates.
    const rows: Row[] = [];
    for (let offset = 0; ; offset += 100) {
      const page = (await ok("anna", "companies/list", {
        scope: "team",
        teamAccountId: teamId,
        limit: 100,
        offset,
      })) as Row[];
      rows.push(...page);
      if (page.length < 100) break;
    }
    // Picked by home, not by origin: "team" also marks the team's own companies, which the user may
    // enrich, and a linked row carries what its head company allows.
    const rowOf = (id: string) => rows.find((r) => r.id === id)!;
    const colleagues = rowOf(jonasCompany(true));
    const own = rowOf(annasShared());
    expect([colleagues.origin, own.origin]).toEqual(["team", "both"]);
    expect(colleagues.can).toEqual({ delete: false, share: false, merge: false, enrich: false });
    expect(own.can).toEqual({ delete: true, share: true, merge: true, enrich: true });
    expect((await ok("anna", "companies/get", { id: colleagues.id })).can).toEqual(colleagues.can);
    expect((await ok("jonas", "companies/get", { id: colleagues.id })).can).toMatchObject({ delete: true });
  });

  it("keeps the colleague's linked company in the team when the company heading the link is deleted", async () => {
    const own = annasLast();
    await ok("anna", "companies/share", { companyLocalIds: [own], targetAccountId: teamId });
    const colleagues = jonasCompany(true);
    await ok("anna", "companies/link", { companyLocalIds: [own, colleagues], teamAccountId: teamId });
    const teamRows = async (who: "anna" | "jonas") =>
      ((await ok(who, "companies/list", { scope: "team", teamAccountId: teamId, limit: 100 })) as { id: string }[])
        .concat(
          (await ok(who, "companies/list", { scope: "team", teamAccountId: teamId, limit: 100, offset: 100 })) as {
            id: string;
          }[],
        )
        .map((r) => r.id);
    expect(await teamRows("jonas")).not.toContain(colleagues); // shown through Anna's row
    const before = (await ok("jonas", "companies/total", { scope: "team", teamAccountId: teamId })).count;
    expect(await ok("anna", "companies/remove", { companyLocalIds: [own] })).toMatchObject({ removed: 1 });
    for (const who of ["anna", "jonas"] as const) expect(await teamRows(who), who).toContain(colleagues);
    expect((await ok("jonas", "companies/total", { scope: "team", teamAccountId: teamId })).count).toBe(before);
  });

  it("counts a company's people once: list row, side panel and profile agree", async () => {
    for (const input of [{}, { scope: "team", teamAccountId: teamId }]) {
      const rows = (await ok("jonas", "companies/list", { ...input, sort: "name", limit: 100 })) as {
        id: string;
        name: string;
        personCount: number;
      }[];
      expect(rows.length).toBeGreaterThan(20);
      for (const row of rows) {
        const profile = await ok("jonas", "companies/get", { id: row.id });
        const people = (await ok("jonas", "companies/people", { companyLocalId: row.id })) as unknown[];
        expect([row.personCount, people.length], `${row.name} ${JSON.stringify(input)}`).toEqual([
          profile.personCount,
          profile.personCount,
        ]);
      }
    }
  });
});

describe("companies.duplicates and companies.mergeDirect", () => {
  it("pairs companies by name without legal form and by web address, and merges a pair away", async () => {
    const pairs = (await ok("anna", "companies/duplicates", {})) as {
      a: { id: string; name: string };
      b: { id: string; name: string };
      score: number;
      reasons: string[];
    }[];
    const find = (names: readonly string[]) =>
      pairs.find((p) => names.includes(p.a.name) && names.includes(p.b.name) && p.a.name !== p.b.name);
    expect(find(SHOWCASE.duplicateByDomain)).toMatchObject({ reasons: ["domain"], score: 0.97 });
    const byName = find(SHOWCASE.duplicateByName)!;
    expect(byName.reasons).toContain("name");

    const other = (await call("jonas", "companies/mergeDirect", {
      keepCompanyLocalId: byName.a.id,
      dropCompanyLocalId: byName.b.id,
    })) as { status: number };
    expect(other.status).toBe(404);
    const self = await call("anna", "companies/mergeDirect", {
      keepCompanyLocalId: byName.a.id,
      dropCompanyLocalId: byName.a.id,
    });
    expect(self.status).toBe(400);

    await ok("anna", "companies/mergeDirect", { keepCompanyLocalId: byName.a.id, dropCompanyLocalId: byName.b.id });
    const after = (await ok("anna", "companies/duplicates", {})) as { id: string }[];
    expect(after.some((p) => p.id === `${byName.a.id}:${byName.b.id}`)).toBe(false);
    expect((await call("anna", "companies/get", { id: byName.b.id })).status).toBe(404);
  });

  it("moves the dropped company's people to the kept one", async () => {
    const [keep, drop] = ownCompanies(2) as [string, string];
    const people = (id: string) =>
      (server.db.prepare("SELECT count(*) AS n FROM employment WHERE company_id = ?").get(id) as { n: number }).n;
    const moved = people(keep) + people(drop);
    await ok("anna", "companies/mergeDirect", { keepCompanyLocalId: keep, dropCompanyLocalId: drop });
    expect(people(keep)).toBe(moved);
  });

  it("refuses to merge away a team's company", async () => {
    const [own] = ownCompanies(1);
    const team = (
      server.db
        .prepare("SELECT id FROM company WHERE home_account_id = ? AND deleted_at IS NULL LIMIT 1")
        .get(teamId) as {
        id: string;
      }
    ).id;
    const res = await call("anna", "companies/mergeDirect", { keepCompanyLocalId: own, dropCompanyLocalId: team });
    expect(res.status).toBe(403);
  });
});

describe("legalOrganisations", () => {
  it("lists by record status exactly what the total counts", async () => {
    for (const recordStatus of ["all", "verified", "provisional"]) {
      const list = (await ok("anna", "legalOrganisations/list", { recordStatus, limit: 100 })) as {
        recordStatus: string;
      }[];
      const { count } = await ok("anna", "legalOrganisations/total", { recordStatus });
      expect(list.length, recordStatus).toBe(count);
      if (recordStatus !== "all") expect(list.every((r) => r.recordStatus === recordStatus)).toBe(true);
    }
  });

  it("answers the register facts, identifiers, funding and brands of an organisation", async () => {
    const org = await ok("anna", "legalOrganisations/get", { id: idOf("legal_organisation", "Nordwind Mobility") });
    expect(org).toMatchObject({
      legalName: SHOWCASE.legalName,
      recordStatus: "verified",
      shareCapitalAmount: "25000",
      shareCapitalCurrency: "EUR",
      incorporationDate: "2018-03-14",
    });
    expect(org.identifiers.map((i: { scheme: string }) => i.scheme)).toEqual([
      "de_handelsregister",
      "eu_vat",
      "lei_code",
    ]);
    expect(org.fundingRounds.map((f: { stage: string }) => f.stage)).toEqual(["Bridge", "Series A", "Seed"]);
    expect(org.brands.map((b: { name: string }) => b.name)).toEqual([SHOWCASE.siblingBrand, SHOWCASE.brand]);
    const row = (
      (await ok("anna", "legalOrganisations/list", { search: "Nordwind" })) as {
        brandCount: number;
        fundingCount: number;
      }[]
    )[0];
    expect(row).toMatchObject({ brandCount: 2, fundingCount: 3 });
  });

  it("suggests by name or brand and leaves the current organisation out", async () => {
    const nordwind = idOf("legal_organisation", "Nordwind Mobility");
    const byBrand = (await ok("anna", "legalOrganisations/suggest", { q: "Cargo" })) as { id: string }[];
    expect(byBrand.map((s) => s.id)).toContain(nordwind);
    const excluded = (await ok("anna", "legalOrganisations/suggest", {
      q: "Nordwind",
      excludeLegalOrganisationId: nordwind,
    })) as { id: string }[];
    expect(excluded.map((s) => s.id)).not.toContain(nordwind);
    expect(await ok("jonas", "legalOrganisations/suggest", { q: "Nordwind" })).toEqual([]);
  });

  it("suggests for a merge only what the server would merge: two of the user's own organisations", async () => {
    const orgsOf = (account: string) =>
      server.db
        .prepare(
          "SELECT id, name FROM legal_organisation WHERE home_account_id = ? AND deleted_at IS NULL ORDER BY name",
        )
        .all(account) as { id: string; name: string }[];
    const [team] = orgsOf(teamId);
    const [own, ownOther] = orgsOf(annaHome);
    const suggested = async (q: string, exclude: string) =>
      (
        (await ok("anna", "legalOrganisations/suggest", { q, excludeLegalOrganisationId: exclude, limit: 8 })) as {
          id: string;
        }[]
      ).map((s) => s.id);
    const cases = [
      { reason: "a team's organisation is seen, but merging it is refused", q: team!.name, current: own!, offers: [] },
      { reason: "another own organisation merges", q: ownOther!.name, current: own!, offers: [ownOther!.id] },
      { reason: "nothing merges with a team's organisation", q: ownOther!.name, current: team!, offers: [] },
    ];
    for (const c of cases) expect(await suggested(c.q, c.current.id), c.reason).toEqual(c.offers);
    const refused = await call("anna", "legalOrganisations/mergeDirect", {
      keepLegalOrganisationId: own!.id,
      dropLegalOrganisationId: team!.id,
    });
    expect(refused.status).toBe(403);
    expect((await ok("anna", "legalOrganisations/get", { id: own!.id })).can).toMatchObject({ merge: true });
    expect((await ok("anna", "legalOrganisations/get", { id: team!.id })).can).toMatchObject({
      merge: false,
      enrich: true,
    });
  });

  it("records an enrichment and keeps the first domain as the entry point", async () => {
    const id = idOf("legal_organisation", SHOWCASE.provisionalTwin);
    await ok("anna", "legalOrganisations/enrich", {
      legalOrganisationId: id,
      tipNote: "Brightwave Analytics GmbH, HRB 177204",
    });
    await ok("anna", "legalOrganisations/enrich", { legalOrganisationId: id, domain: "brightwave.example" });
    expect((await ok("anna", "legalOrganisations/get", { id })).enrichDomain).toBe("brightwave.example");
    const short = await call("anna", "legalOrganisations/enrich", { legalOrganisationId: id, tipNote: "zu kurz" });
    expect(short.status).toBe(400);
    expect((await call("jonas", "legalOrganisations/enrich", { legalOrganisationId: id })).status).toBe(404);
  });

  it("merges a provisional organisation into the verified one even when asked the other way round", async () => {
    const provisional = idOf("legal_organisation", SHOWCASE.provisionalTwin);
    const verified = idOf("legal_organisation", "Brightwave Analytics");
    const res = await ok("anna", "legalOrganisations/mergeDirect", {
      keepLegalOrganisationId: provisional,
      dropLegalOrganisationId: verified,
    });
    expect(res).toEqual({ keptLegalOrganisationId: verified });
    expect((await call("anna", "legalOrganisations/get", { id: provisional })).status).toBe(404);
    expect((await ok("anna", "legalOrganisations/get", { id: verified })).registerNumber).toBe("HRB 177204");
  });
});
