import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { call, card, company, list, ok, startProfileWorld, type ProfileWorld } from "./person-fixture";
import { rpc } from "./support";

// The profile's changes: e-mail addresses with merging and company claims, phones, fields,
// tags, the user's own record, list memberships and record attributes, and who may make them.

let world: ProfileWorld;
beforeAll(async () => {
  world = await startProfileWorld();
});
afterAll(() => world.server.stop());

const get = (id: string, who: "owner" | "colleague" = "owner") => ok(world, who, "people/get", { id });
const own = (name: string, emails: string[] = [], phones: string[] = []) =>
  card(world, { name, home: world.homes.owner, emails, phones });

describe("e-mail addresses", () => {
  it("adds an address as typed and makes the first one primary", async () => {
    const id = own("Erika Erste");
    expect(await ok(world, "owner", "people/addEmail", { personId: id, email: " Erika@Erste.example " })).toEqual({});
    await ok(world, "owner", "people/addEmail", { personId: id, email: "erika@zweite.example" });
    const person = await get(id);
    expect(person.primaryEmail).toBe("Erika@Erste.example");
    expect(person.emails.map((e: { isPrimary: boolean }) => e.isPrimary)).toEqual([true, false]);
  });

  it("refuses a second spelling of an address the person already has", async () => {
    const id = own("Doppel Adresse", ["doppel.adresse@gmail.com"]);
    const res = await call(world, "owner", "people/addEmail", {
      personId: id,
      email: "DoppelAdresse+crm@googlemail.com",
    });
    expect(res.status).toBe(409);
  });

  it("merges the card that holds the same mailbox and keeps one spelling of it, the one typed", async () => {
    const id = own("Max Mustermann", [], ["0049 170 1111111"]);
    const other = own("M. Mustermann", ["max.mustermann@googlemail.com", "m@muster.example"], ["+49 170 1111111"]);
    const change = await ok(world, "owner", "people/addEmail", {
      personId: id,
      email: "Max.Mustermann+crm@gmail.com",
    });
    expect(change).toEqual({ mergedFrom: "M. Mustermann" });
    const person = await get(id);
    expect(person.emails.map((e: { email: string }) => e.email).sort()).toEqual(
      ["Max.Mustermann+crm@gmail.com", "m@muster.example"].sort(),
    );
    expect(person.phones.map((p: { phone: string }) => p.phone)).toEqual(["0049 170 1111111"]);
    expect((await call(world, "owner", "people/get", { id: other })).status).toBe(404);
  });

  it("adds a colleague's address without a merge, and its suggestion says no merge runs", async () => {
    const id = own("Gustav Geteilt");
    const colleague = world.users.colleague.userId;
    const theirs = card(world, {
      name: "Gustav G.",
      home: world.homes.colleague,
      emails: ["gustav@geteilt.example"],
      sharedInto: [{ account: world.teamId, by: colleague }],
    });
    const found = await ok(world, "owner", "people/suggestEmails", {
      q: "gustav@geteilt.example",
      excludePersonId: id,
      limit: 8,
    });
    expect(found).toEqual([
      { email: "gustav@geteilt.example", kind: "person", ownerId: theirs, ownerLabel: "Gustav G.", merges: false },
    ]);
    expect(await ok(world, "owner", "people/addEmail", { personId: id, email: "gustav@geteilt.example" })).toEqual({});
    expect((await get(id)).emails.map((e: { email: string }) => e.email)).toEqual(["gustav@geteilt.example"]);
    expect((await get(theirs)).emails.map((e: { email: string }) => e.email)).toEqual(["gustav@geteilt.example"]);
  });

  it("suggests the company of the address's domain unless the person already works there", async () => {
    const firm = company(world, world.homes.owner, "Domainwerk AG", "domainwerk.example");
    const id = own("Dora Domain");
    expect(await ok(world, "owner", "people/addEmail", { personId: id, email: "dora@domainwerk.example" })).toEqual({
      companySuggestion: { name: "Domainwerk AG" },
    });
    world.server.db
      .prepare("INSERT INTO employment (id, person_id, company_id, is_current) VALUES (?, ?, ?, 1)")
      .run(randomUUID(), id, firm);
    expect(await ok(world, "owner", "people/addEmail", { personId: id, email: "d@domainwerk.example" })).toEqual({});
  });

  it("takes an address from a company and links the person as employee", async () => {
    const firm = company(world, world.homes.owner, "Postfach GmbH", null, ["info@postfach.example"]);
    const id = own("Paul Postfach");
    expect(
      await ok(world, "owner", "people/claimCompanyEmail", { personId: id, email: "Info@Postfach.example" }),
    ).toEqual({ companyName: "Postfach GmbH" });
    const person = await get(id);
    expect(person.primaryEmail).toBe("Info@Postfach.example");
    expect(person.facts.companies).toMatchObject([{ companyLocalId: firm, name: "Postfach GmbH", current: true }]);
    const left = world.server.db.prepare("SELECT count(*) AS n FROM company_email WHERE company_id = ?").get(firm);
    expect(left).toEqual({ n: 0 });
    const again = await call(world, "owner", "people/claimCompanyEmail", {
      personId: id,
      email: "info@postfach.example",
    });
    expect(again.status).toBe(404);
  });

  it("hands the primary role on when the primary address goes, and moves it on request", async () => {
    const id = own("Prima Prim", ["eins@prim.example", "zwei@prim.example", "drei@prim.example"]);
    const ids = () => get(id).then((p) => p.emails as { id: string; email: string; isPrimary: boolean }[]);
    const [first, , third] = await ids();
    await ok(world, "owner", "people/removeEmail", { id: first!.id });
    expect((await ids()).filter((e) => e.isPrimary).map((e) => e.email)).toEqual(["zwei@prim.example"]);
    await ok(world, "owner", "people/setPrimaryEmail", { id: third!.id });
    expect((await ids()).filter((e) => e.isPrimary).map((e) => e.email)).toEqual(["drei@prim.example"]);
  });

  it("suggests addresses of visible people and own companies in their compared form", async () => {
    const id = own("Sucher Suche");
    const sina = own("Sina Sichtbar", ["Sina.Sichtbar@gmail.com"]);
    const kg = company(world, world.homes.owner, "Sichtbar KG", null, ["kontakt@sichtbar.example"]);
    card(world, { name: "Fremd", home: world.homes.stranger, emails: ["sina.fremd@sichtbar.example"] });
    const found = await ok(world, "owner", "people/suggestEmails", { q: "sichtbar", excludePersonId: id, limit: 8 });
    expect(found).toEqual([
      { email: "sinasichtbar@gmail.com", kind: "person", ownerId: sina, ownerLabel: "Sina Sichtbar", merges: true },
      { email: "kontakt@sichtbar.example", kind: "company", ownerId: kg, ownerLabel: "Sichtbar KG", merges: false },
    ]);
    const exact = await ok(world, "owner", "people/suggestEmails", { q: "sinasichtbar@gmail.com", limit: 8 });
    expect(exact[0]).toMatchObject({ email: "sinasichtbar@gmail.com", kind: "person", ownerId: sina });
  });
});

describe("phones, fields and facts", () => {
  it("adds a number once, whatever its spelling, and removes it", async () => {
    const id = own("Tele Fon");
    await ok(world, "owner", "people/addPhone", { personId: id, phone: "+49 (30) 123-456" });
    const again = await call(world, "owner", "people/addPhone", { personId: id, phone: "0049 30 123456" });
    expect(again.status).toBe(409);
    const [phone] = (await get(id)).phones;
    await ok(world, "owner", "people/removePhone", { id: phone.id });
    expect((await get(id)).phones).toEqual([]);
  });

  it("changes one field per call and takes null to clear it", async () => {
    const id = own("Felix Feld");
    await ok(world, "owner", "people/updateProfile", { id, displayName: " Felix Feldmann " });
    await ok(world, "owner", "people/updateProfile", { id, birthday: "1990-02-28" });
    await ok(world, "owner", "people/updateProfile", { id, introducedBy: "Tante Erna" });
    await ok(world, "owner", "people/updateProfile", { id, introducedBy: null });
    await ok(world, "owner", "people/setFact", { personId: id, factType: "role", value: "Gründer" });
    expect(await get(id)).toMatchObject({
      displayName: "Felix Feldmann",
      birthday: "1990-02-28",
      introducedBy: null,
      facts: { role: "Gründer", location: null, companies: [] },
    });
  });

  it.each([
    ["two fields at once", { displayName: "A", metNote: "B" }],
    ["no field", {}],
    ["an empty name", { displayName: "  " }],
    ["a day that does not exist", { birthday: "2023-02-30" }],
    ["a birthday that is no day", { birthday: "im Mai" }],
  ])("refuses %s", async (_, fields) => {
    const id = own("Refus Feld");
    expect((await call(world, "owner", "people/updateProfile", { id, ...fields })).status).toBe(400);
  });
});

describe("tags", () => {
  it("assigns by name, lists the account's tags and removes by id", async () => {
    const id = own("Tina Tag");
    await ok(world, "owner", "tags/assign", { personId: id, name: "Investorin" });
    const tags = await ok(world, "owner", "tags/list", {});
    expect(tags.map((t: { name: string }) => t.name)).toContain("Investorin");
    const [tag] = (await get(id)).tags;
    expect(tag.name).toBe("Investorin");
    await ok(world, "owner", "tags/unassign", { personId: id, tagId: tag.id });
    expect((await get(id)).tags).toEqual([]);
    // Removing what is no longer there is reported, so the page can say so.
    expect((await call(world, "owner", "tags/unassign", { personId: id, tagId: tag.id })).status).toBe(404);
  });
});

describe("the user's own record", () => {
  it("suggests cards with the sign-up address, claims one and gives it up", async () => {
    const me = own("Olga O.", [world.users.owner.email.toUpperCase()]);
    expect(await ok(world, "owner", "me/claimSuggestions", {})).toEqual([{ personId: me }]);
    expect(await ok(world, "owner", "me/claim", { personId: me })).toEqual({ personId: me });
    expect(await ok(world, "owner", "me/identity", {})).toEqual({ me: { personId: me } });
    expect(await ok(world, "owner", "me/claimSuggestions", {})).toEqual([]);
    expect(await ok(world, "owner", "me/claim", { personId: null })).toEqual({ personId: null });
    expect(await ok(world, "owner", "me/identity", {})).toEqual({ me: { personId: null } });
  });
});

describe("lists of a person and record attributes", () => {
  it("answers the person's lists with the values of each list's own attributes", async () => {
    const id = own("Lisa Liste");
    const listId = list(world, "Messe 2026", [id]);
    const field = await ok(world, "owner", "customFields/create", {
      subjectType: "person",
      scope: "list",
      listId,
      key: "standnummer",
      label: "Standnummer",
      dataType: "text",
    });
    await ok(world, "owner", "customFields/setValue", { fieldId: field.id, subjectId: id, listId, value: "B12" });
    expect(await ok(world, "owner", "lists/forSubject", { subjectId: id, subjectType: "person" })).toEqual({
      lists: [{ id: listId, name: "Messe 2026", kind: "static", values: [{ label: "Standnummer", display: "B12" }] }],
    });
  });

  it("creates record attributes and stores only values that fit their type", async () => {
    const id = own("Anna Attribut");
    const create = (key: string, dataType: string, options?: string[]) =>
      ok(world, "owner", "customFields/create", {
        subjectType: "person",
        scope: "record",
        key,
        label: key,
        dataType,
        options,
      });
    const number = await create("umsatz", "number");
    const select = await create("phase", "select", ["Kalt", "Warm"]);
    const date = await create("vertrag", "date");
    expect(
      (
        await call(world, "owner", "customFields/create", {
          subjectType: "person",
          scope: "record",
          key: "umsatz",
          label: "Umsatz",
          dataType: "text",
        })
      ).status,
    ).toBe(409);

    const fields = async () =>
      Object.fromEntries(
        ((await get(id)).recordFields as { label: string; display: string | null }[]).map((f) => [f.label, f.display]),
      );
    const [kalt] = (await get(id)).recordFields.find((f: { label: string }) => f.label === "phase").options;
    await ok(world, "owner", "customFields/setValue", { fieldId: number.id, subjectId: id, value: 12.5 });
    await ok(world, "owner", "customFields/setValue", { fieldId: select.id, subjectId: id, value: kalt.id });
    await ok(world, "owner", "customFields/setValue", { fieldId: date.id, subjectId: id, value: "2024-02-29" });
    expect(await fields()).toMatchObject({ umsatz: "12.5", phase: "Kalt", vertrag: "2024-02-29" });

    const refused = [
      // The wire form of NaN: null in the value, its type in the meta.
      ["NaN", { json: { fieldId: number.id, subjectId: id, value: null }, meta: [[2, "value"]] }],
      ["a text for a number", { json: { fieldId: number.id, subjectId: id, value: "viel" } }],
      ["an option of no attribute", { json: { fieldId: select.id, subjectId: id, value: "Heiß" } }],
      ["30 February", { json: { fieldId: date.id, subjectId: id, value: "2023-02-30" } }],
    ] as const;
    for (const [reason, body] of refused) {
      const res = await rpc(world.server, "customFields/setValue", body, { token: world.users.owner.token });
      expect(res.status, reason).toBe(400);
    }
    expect(await fields()).toMatchObject({ umsatz: "12.5", phase: "Kalt", vertrag: "2024-02-29" });
  });
});

describe("access", () => {
  // A stranger sees nothing; a colleague who sees the card only through a shared list may read
  // its master data but change nothing, and is told so.
  let stranger: string;
  let listed: string;
  beforeAll(() => {
    stranger = own("Nur Eigen", ["nur@eigen.example"], ["+49 1"]);
    listed = own("Nur Gelistet", ["nur@gelistet.example"], ["+49 2"]);
    list(world, "Geteilt ins Team", [listed], world.teamId);
  });

  const changes: [string, (id: string) => unknown][] = [
    ["people/updateProfile", (id) => ({ id, displayName: "Neu" })],
    ["people/addEmail", (personId) => ({ personId, email: "neu@x.example" })],
    ["people/claimCompanyEmail", (personId) => ({ personId, email: "neu@x.example" })],
    ["people/addPhone", (personId) => ({ personId, phone: "+49 30 99" })],
    ["people/setFact", (personId) => ({ personId, factType: "role", value: "CEO" })],
    ["tags/assign", (personId) => ({ personId, name: "Fremd" })],
    ["tags/unassign", (personId) => ({ personId, tagId: randomUUID() })],
    ["me/claim", (personId) => ({ personId })],
  ];

  it.each(changes)("%s refuses people the user cannot change", async (procedure, input) => {
    for (const [who, id, status] of [
      ["stranger", stranger, 404],
      ["colleague", listed, 403],
    ] as const) {
      expect((await call(world, who, procedure, input(id))).status, who).toBe(status);
    }
  });

  it.each([
    ["people/removeEmail", () => get(stranger).then((p) => p.emails[0].id)],
    ["people/setPrimaryEmail", () => get(stranger).then((p) => p.emails[0].id)],
    ["people/removePhone", () => get(stranger).then((p) => p.phones[0].id)],
  ] as const)("%s refuses rows of people the user cannot change", async (procedure, rowId) => {
    expect((await call(world, "stranger", procedure, { id: await rowId() })).status).toBe(404);
  });

  it("lets a list reader read but keeps the rest from strangers", async () => {
    expect((await get(listed, "colleague")).accessLevel).toBe("restricted");
    expect(
      (await call(world, "stranger", "lists/forSubject", { subjectId: listed, subjectType: "person" })).status,
    ).toBe(404);
    const found = await ok(world, "stranger", "people/suggestEmails", { q: "nur@", limit: 8 });
    expect(found).toEqual([]);
  });
});
