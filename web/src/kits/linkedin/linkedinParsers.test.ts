import { describe, expect, it } from "vitest";
import {
  parseConnectionsPage,
  parseContactInfo,
  parseProfile,
  personNameOf,
  pictureUrlOf,
  profileUrnOf,
} from "./linkedinParsers";

const URN = "urn:li:fsd_profile:ACoAAB1";

const vector = (artifacts: unknown[], rootUrl: unknown = "https://media.licdn.example/img/") => ({
  vectorImage: { rootUrl, artifacts },
});

describe("profileUrnOf", () => {
  it.each<[string, unknown, string | null]>([
    ["entityUrn in the fsd form", { entityUrn: URN }, URN],
    [
      "a miniProfile URN, turned into the fsd form",
      { entityUrn: "urn:li:fs_miniProfile:ACo9" },
      "urn:li:fsd_profile:ACo9",
    ],
    [
      "the first usable field wins",
      { entityUrn: "urn:li:fsd_connection:x", profileUrn: URN, "*profile": "urn:li:fsd_profile:other" },
      URN,
    ],
    ["a reference field", { "*profile": URN }, URN],
    ["backendUrn", { backendUrn: "urn:li:fs_miniProfile:B" }, "urn:li:fsd_profile:B"],
    ["the nested profile's entityUrn", { profile: { entityUrn: URN } }, URN],
    ["a member URN", { objectUrn: "urn:li:member:42" }, "urn:li:member:42"],
    ["an objectUrn of another form", { objectUrn: "urn:li:company:42" }, null],
    ["blank fields", { entityUrn: "   ", profileUrn: "" }, null],
    ["surrounding blanks are trimmed", { entityUrn: `  ${URN} ` }, URN],
    ["not an object", [URN], null],
    ["null", null, null],
  ])("%s", (_name, entity, expected) => {
    expect(profileUrnOf(entity)).toBe(expected);
  });
});

describe("personNameOf", () => {
  it.each<[string, unknown, string | null]>([
    ["first and last name", { firstName: "Ada", lastName: "Lovelace" }, "Ada Lovelace"],
    ["first name only", { firstName: "Ada" }, "Ada"],
    ["last name only", { lastName: "Lovelace" }, "Lovelace"],
    ["localised names", { localizedFirstName: "Ada", localizedLastName: "Lovelace" }, "Ada Lovelace"],
    ["blank names count as missing", { firstName: " ", lastName: "", fullName: "Ada L." }, "Ada L."],
    ["name", { name: "Ada" }, "Ada"],
    ["title text", { title: { text: "Ada (title)" } }, "Ada (title)"],
    ["nothing", { headline: "x" }, null],
  ])("%s", (_name, entity, expected) => {
    expect(personNameOf(entity)).toBe(expected);
  });
});

describe("pictureUrlOf", () => {
  const art = (segment: string, width?: number) => ({
    fileIdentifyingUrlPathSegment: segment,
    ...(width !== undefined ? { width } : {}),
  });
  it.each<[string, unknown, string | null]>([
    [
      "the widest artifact, the first of equal widths",
      { picture: vector([art("100.jpg", 100), art("800a.jpg", 800), art("800b.jpg", 800)]) },
      "https://media.licdn.example/img/800a.jpg",
    ],
    [
      "through displayImageReference",
      { profilePicture: { displayImageReference: vector([art("a.jpg", 200)]) } },
      "https://media.licdn.example/img/a.jpg",
    ],
    [
      "through the nested miniProfile",
      { miniProfile: { picture: vector([art("m.jpg", 10)]) } },
      "https://media.licdn.example/img/m.jpg",
    ],
    [
      "an artifact without width still counts",
      { picture: vector([art("zero.jpg")]) },
      "https://media.licdn.example/img/zero.jpg",
    ],
    [
      "unusable artifacts are skipped",
      { picture: vector(["x", { width: 900 }, art("ok.jpg", 1)]) },
      "https://media.licdn.example/img/ok.jpg",
    ],
    ["no rootUrl", { picture: vector([art("a.jpg", 200)], null) }, null],
    ["no artifacts", { picture: vector([]) }, null],
    ["a plain picture address", { profilePictureDisplayImage: " https://x.example/p.jpg " }, "https://x.example/p.jpg"],
    ["nothing", {}, null],
  ])("%s", (_name, entity, expected) => {
    expect(pictureUrlOf(entity)).toBe(expected);
  });
});

describe("parseConnectionsPage", () => {
  const flat = {
    elements: [
      {
        entityUrn: "urn:li:fsd_profile:A",
        firstName: "Ada",
        lastName: "L",
        publicIdentifier: "ada",
        headline: "Math",
        ...{ profilePicture: vector([{ fileIdentifyingUrlPathSegment: "a.jpg", width: 100 }]) },
      },
      { entityUrn: "urn:li:fsd_profile:B", firstName: "Bob" },
    ],
    paging: { start: 0, count: 40 },
  };
  const nested = {
    elements: [
      {
        entityUrn: "urn:li:fsd_connection:1",
        miniProfile: {
          entityUrn: "urn:li:fs_miniProfile:M1",
          firstName: "Mia",
          headline: "CTO",
          publicIdentifier: "mia",
        },
      },
    ],
  };
  const normalised = {
    data: {
      "*elements": ["urn:li:fsd_connection:1", "urn:li:fsd_connection:2", "urn:li:fsd_connection:3"],
      paging: { start: 80, count: 40, total: 95 },
    },
    included: [
      { $type: "com.linkedin.voyager.dash.relationships.Connection", entityUrn: "urn:li:fsd_connection:1" },
      {
        $type: "com.linkedin.voyager.dash.identity.profile.Profile",
        entityUrn: "urn:li:fsd_profile:N1",
        firstName: "Nora",
        vanityName: "nora",
      },
      { $type: "com.linkedin.voyager.identity.shared.MiniProfile", objectUrn: "urn:li:member:7", lastName: "Seven" },
      { entityUrn: "urn:li:fsd_profile:N2", lastName: "Untyped" },
      "not an entity",
    ],
  };

  it("reads flat elements", () => {
    expect(parseConnectionsPage(flat).records).toEqual([
      {
        externalId: "urn:li:fsd_profile:A",
        vanityName: "ada",
        displayName: "Ada L",
        headline: "Math",
        pictureUrl: "https://media.licdn.example/img/a.jpg",
      },
      { externalId: "urn:li:fsd_profile:B", vanityName: null, displayName: "Bob", headline: null, pictureUrl: null },
    ]);
  });

  it("reads an element's nested miniProfile", () => {
    expect(parseConnectionsPage(nested).records).toEqual([
      { externalId: "urn:li:fsd_profile:M1", vanityName: "mia", displayName: "Mia", headline: "CTO", pictureUrl: null },
    ]);
  });

  it("reads the normalised form's included profiles, skipping the connection entities", () => {
    expect(parseConnectionsPage(normalised).records.map((r) => [r.externalId, r.displayName, r.vanityName])).toEqual([
      ["urn:li:fsd_profile:N1", "Nora", "nora"],
      ["urn:li:member:7", "Seven", null],
      ["urn:li:fsd_profile:N2", "Untyped", null],
    ]);
  });

  it("falls back to the miniProfile's name and headline for an element that has none", () => {
    const page = {
      elements: [{ entityUrn: URN, miniProfile: null }],
      included: [{ entityUrn: "urn:li:fsd_profile:X", miniProfile: { firstName: "Xa", headline: "H" } }],
    };
    expect(parseConnectionsPage(page).records[1]).toMatchObject({ displayName: "Xa", headline: "H" });
  });

  it("keeps one record for a member delivered as element and as included entity, built from the element", () => {
    const page = {
      elements: [{ entityUrn: URN, firstName: "From element" }],
      included: [{ $type: "Profile", entityUrn: URN, firstName: "From included" }],
    };
    expect(parseConnectionsPage(page).records).toEqual([
      expect.objectContaining({ externalId: URN, displayName: "From element" }),
    ]);
  });

  it("drops an entity without a usable URN", () => {
    expect(parseConnectionsPage({ elements: [{ objectUrn: "urn:li:company:1", firstName: "Co" }] }).records).toEqual(
      [],
    );
  });

  const people = (n: number) => Array.from({ length: n }, (_, i) => ({ entityUrn: `urn:li:fsd_profile:P${i}` }));
  it.each<[string, unknown, number | null]>([
    ["URN references count as seen", normalised, 83],
    ["total 95, start 80, 15 records", { elements: people(15), paging: { start: 80, count: 40, total: 95 } }, null],
    ["total 200, start 40, 40 records", { elements: people(40), paging: { start: 40, count: 40, total: 200 } }, 80],
    ["no total, a full page of 40 at 0", { elements: people(40), paging: { start: 0, count: 40 } }, 40],
    ["no total, 39 of 40", { elements: people(39), paging: { start: 0, count: 40 } }, null],
    ["no paging at all (count 0)", { elements: people(10) }, null],
    ["a null total counts as none", { elements: people(40), paging: { start: 0, count: 40, total: null } }, 40],
    [
      "paging under data with URN references only",
      { data: { "*elements": Array(40).fill("u"), paging: { start: 40, count: 40 } } },
      80,
    ],
    ["an empty page", { elements: [], paging: { start: 0, count: 40 } }, null],
  ])("next start: %s", (_name, page, expected) => {
    expect(parseConnectionsPage(page).nextStart).toBe(expected);
  });

  it.each([null, [1, 2], "text", 42])("an answer that is not an object (%j) gives nothing", (answer) => {
    expect(parseConnectionsPage(answer)).toEqual({ records: [], nextStart: null });
  });
});

describe("parseProfile", () => {
  const position = (fields: Record<string, unknown>) => ({
    $type: "com.linkedin.voyager.dash.identity.profile.Position",
    ...fields,
  });

  it("reads the normalised profile answer with its positions", () => {
    const answer = {
      data: { "*elements": [URN] },
      included: [
        { entityUrn: "urn:li:fsd_profile:noname" },
        {
          entityUrn: URN,
          firstName: "Ada",
          lastName: "Lovelace",
          publicIdentifier: "ada",
          headline: "Analyst",
          profilePicture: vector([{ fileIdentifyingUrlPathSegment: "p.jpg", width: 400 }]),
        },
        position({ title: "Analyst", companyName: "Engines Ltd", dateRange: { start: { year: 2019, month: 3 } } }),
        position({
          title: { text: "Tutor" },
          company: { miniCompany: { name: "Academy" } },
          timePeriod: { startDate: { year: 2015 }, endDate: { year: 2020 } },
        }),
        position({ companyUrn: { name: "Only Company" }, dateRange: { start: {}, end: { year: 2018, month: 12 } } }),
        position({ description: "neither title nor company" }),
      ],
    };
    expect(parseProfile(answer)).toEqual({
      externalId: URN,
      vanityName: "ada",
      displayName: "Ada Lovelace",
      headline: "Analyst",
      pictureUrl: "https://media.licdn.example/img/p.jpg",
      experience: [
        { title: "Analyst", companyName: "Engines Ltd", startedOn: "2019-3", endedOn: null, current: true },
        { title: "Tutor", companyName: "Academy", startedOn: "2015", endedOn: "2020", current: false },
        { companyName: "Only Company", startedOn: "", endedOn: "2018-12", current: false },
      ],
    });
  });

  it("reads a flat profile with its own position view", () => {
    const answer = {
      entityUrn: "urn:li:fs_miniProfile:F",
      firstName: "Flat",
      occupation: "Founder",
      vanityName: "flat",
      positionView: {
        elements: [
          { title: "Founder", company: { name: "Flat Inc" }, timePeriod: { startDate: { year: 2021, month: 1 } } },
        ],
      },
    };
    expect(parseProfile(answer)).toEqual({
      externalId: "urn:li:fsd_profile:F",
      vanityName: "flat",
      displayName: "Flat",
      headline: "Founder",
      pictureUrl: null,
      experience: [{ title: "Founder", companyName: "Flat Inc", startedOn: "2021-1", endedOn: null, current: true }],
    });
  });

  it.each<[string, unknown, string | null]>([
    [
      "the first element",
      { elements: [{ entityUrn: URN, firstName: "E" }, { entityUrn: "urn:li:fsd_profile:2" }] },
      URN,
    ],
    [
      "a first element that is no object gives way to included",
      { elements: ["x"], included: [{ entityUrn: URN, firstName: "I" }] },
      URN,
    ],
    ["the profile object", { profile: { entityUrn: "urn:li:fsd_profile:P", firstName: "P" } }, "urn:li:fsd_profile:P"],
    [
      "an entity without a profile URN keeps its own entityUrn",
      { elements: [{ entityUrn: "urn:li:fsd_other:9", firstName: "O" }] },
      "urn:li:fsd_other:9",
    ],
    ["an entity without any URN", { profile: { firstName: "Nobody" } }, ""],
  ])("finds the profile entity: %s", (_name, answer, externalId) => {
    expect(parseProfile(answer)?.externalId).toBe(externalId);
  });

  it("reads positions from a position answer's own elements", () => {
    const answer = {
      $type: "com.linkedin.voyager.identity.profile.PositionView",
      elements: [{ title: "CEO", entityUrn: URN }],
    };
    expect(parseProfile(answer)?.experience).toEqual([{ title: "CEO", startedOn: null, endedOn: null, current: true }]);
  });

  it.each([null, [], "x", { included: [{ entityUrn: URN }] }, { elements: [0] }])(
    "gives no profile for %j",
    (answer) => {
      expect(parseProfile(answer)).toBeNull();
    },
  );
});

describe("parseContactInfo", () => {
  it.each<[string, unknown, { email: string | null; phone: string | null }]>([
    [
      "a plain address and phone objects",
      { emailAddress: "ada@example.com", phoneNumbers: [{ number: "+49 30 1" }] },
      { email: "ada@example.com", phone: "+49 30 1" },
    ],
    [
      "a list of address objects, the first with a text",
      { emailAddress: [{ emailAddress: " " }, { email: "second@example.com" }, { emailAddress: "third@example.com" }] },
      { email: "second@example.com", phone: null },
    ],
    [
      "an address object",
      { emailAddress: { emailAddress: "obj@example.com" } },
      { email: "obj@example.com", phone: null },
    ],
    [
      "the emails list",
      { emails: [{ email: "list@example.com" }], phones: ["+1 555"] },
      { email: "list@example.com", phone: "+1 555" },
    ],
    [
      "numbers nested in phoneNumber",
      { phoneNumbers: [{ phoneNumber: { number: "+44 20" } }] },
      { email: null, phone: "+44 20" },
    ],
    [
      "plain strings are taken as they are",
      { emailAddress: [" spaced@example.com "], phones: [" 0171 "] },
      { email: " spaced@example.com ", phone: " 0171 " },
    ],
    ["nothing usable", { emailAddress: [{}], phoneNumbers: [{ type: "MOBILE" }] }, { email: null, phone: null }],
    ["not an object", "x", { email: null, phone: null }],
    ["null", null, { email: null, phone: null }],
  ])("%s", (_name, answer, expected) => {
    expect(parseContactInfo(answer)).toEqual(expected);
  });
});
