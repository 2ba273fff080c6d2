import { randomUUID } from "node:crypto";
import { beforeAll, describe, expect, it } from "vitest";
import type { FilterCondition, FilterGroup } from "@pylo/contract";
import { migrate, openDatabase, type Db } from "../src/db/db";
import { matchingIds, previewRule, type RuleContext, type SubjectType } from "../src/lists/rules";

// The rule engine over a small fixture in a real SQLite database: one table of cases per
// operator, each line saying what it guards.

const DAY = 86_400_000;
const now = Date.now();
const HAMBURG = "124c4db7-8dc2-507e-a255-de28e6581353";
const BERLIN = "a03881a5-52b5-52c5-8f09-e6cecb62c233";

let db: Db;
let ctx: RuleContext;
const names = new Map<string, string>();
const ids: Record<string, string> = {};
const field: Record<string, string> = {};
let listId: string;

function account(name: string) {
  const id = randomUUID();
  db.prepare("INSERT INTO account (id, name, kind, created_by, created_at) VALUES (?, ?, 'personal', 'u', ?)").run(
    id,
    name,
    now,
  );
  return id;
}

function person(home: string, name: string, extra: { location?: string | null; created?: number; deleted?: boolean }) {
  const id = randomUUID();
  db.prepare(
    `INSERT INTO person (id, home_account_id, display_name, location, created_at, updated_at, deleted_at)
     VALUES (?, ?, ?, ?, ?, ?, ?)`,
  ).run(id, home, name, extra.location ?? null, extra.created ?? now, now, extra.deleted ? now : null);
  names.set(id, name);
  return id;
}

function company(home: string, name: string, city: string | null, country: string | null, website: string | null) {
  const id = randomUUID();
  db.prepare(
    `INSERT INTO company (id, home_account_id, name, website, hq_city, hq_country, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)`,
  ).run(id, home, name, website, city, country, now);
  names.set(id, name);
  return id;
}

beforeAll(() => {
  db = openDatabase(":memory:");
  migrate(db);
  const home = account("Anna");
  const other = account("Fremd");
  const user = "user-anna";
  ctx = { accountId: home, userIds: [user] };

  const nordlicht = company(home, "Nordlicht GmbH", "Hamburg", "DE", "nordlicht.de");
  const suedwind = company(home, "Südwind AG", "München", "DE", "suedwind.de");
  company(home, "Alpenblick", "Wien", "AT", null);
  company(home, "Fjord AS", "Oslo", "NO", "fjord.no");
  company(other, "Fremdfirma", "Hamburg", "DE", null);

  ids.anna = person(home, "Anna Berg", { location: "Hamburg", created: now - 400 * DAY });
  ids.ben = person(home, "Ben Özdemir", { location: "kiel", created: now - 100 * DAY });
  ids.carla = person(home, "Carla Meier", { location: "München, Deutschland", created: now - 5 * DAY });
  ids.dieter = person(home, "Dieter Dose", { location: null, created: now - 50 * DAY });
  person(home, "Gelöscht Gerd", { location: "Hamburg", deleted: true });
  person(other, "Fremde Frieda", { location: "Hamburg" });
  ids.greta = person(other, "Greta Geteilt", { location: "Berlin" });
  db.prepare("INSERT INTO record_share VALUES ('person', ?, ?, 'u', ?)").run(ids.greta, home, now);

  db.prepare("INSERT INTO person_email (id, person_id, email, is_primary) VALUES (?, ?, ?, 1)").run(
    randomUUID(),
    ids.anna,
    "anna@nordlicht.de",
  );
  const job = db.prepare(
    "INSERT INTO employment (id, person_id, company_id, title, is_current) VALUES (?, ?, ?, ?, ?)",
  );
  job.run(randomUUID(), ids.anna, nordlicht, "CEO", 1);
  job.run(randomUUID(), ids.ben, nordlicht, "Praktikant", 0);
  job.run(randomUUID(), ids.ben, suedwind, "CTO", 1);

  const tag = (name: string) => {
    const id = randomUUID();
    db.prepare("INSERT INTO tag (id, account_id, name, color) VALUES (?, ?, ?, '#000')").run(id, home, name);
    return id;
  };
  const investor = tag("Investor");
  const vip = tag("VIP");
  const tagPerson = db.prepare("INSERT INTO person_tag (person_id, tag_id) VALUES (?, ?)");
  tagPerson.run(ids.anna, investor);
  tagPerson.run(ids.anna, vip);
  tagPerson.run(ids.ben, investor);
  tagPerson.run(ids.dieter, vip);

  const score = db.prepare("INSERT INTO relationship (person_id, user_id, score) VALUES (?, ?, ?)");
  score.run(ids.anna, user, 80);
  score.run(ids.ben, user, 40);
  score.run(ids.dieter, "someone-else", 95);
  const talk = db.prepare(
    "INSERT INTO interaction (id, person_id, user_id, kind, occurred_at) VALUES (?, ?, ?, 'meeting', ?)",
  );
  talk.run(randomUUID(), ids.anna, user, now - 10 * DAY);
  talk.run(randomUUID(), ids.ben, user, now - 200 * DAY);
  talk.run(randomUUID(), ids.dieter, "someone-else", now - DAY);

  listId = randomUUID();
  db.prepare(
    `INSERT INTO list (id, home_account_id, owner_user_id, name, subject_type, kind, created_at, updated_at)
     VALUES (?, ?, ?, 'Pipeline', 'person', 'static', ?, ?)`,
  ).run(listId, home, user, now, now);
  const attribute = (key: string, type: string, options: unknown[] = [], list: string | null = null) => {
    const id = randomUUID();
    db.prepare(
      `INSERT INTO custom_field (id, account_id, subject_type, scope, list_id, key, label, data_type, options_json,
         created_by, created_at) VALUES (?, ?, 'person', ?, ?, ?, ?, ?, ?, ?, ?)`,
    ).run(id, home, list ? "list" : "record", list, key, key, type, JSON.stringify(options), user, now);
    field[key] = `custom.${id}`;
    return id;
  };
  const value = db.prepare(
    "INSERT INTO custom_field_value (field_id, subject_id, list_id, value, updated_by, updated_at) VALUES (?, ?, ?, ?, 'u', ?)",
  );
  const ticket = attribute("ticket", "number");
  value.run(ticket, ids.anna, "", 500_000, now);
  value.run(ticket, ids.ben, "", 50_000, now);
  const prio = attribute("prio", "select", [
    { id: "o1", label: "Hoch" },
    { id: "o2", label: "Niedrig" },
  ]);
  value.run(prio, ids.anna, "", "o1", now);
  value.run(prio, ids.carla, "", "o2", now);
  const themes = attribute("themen", "multi_select");
  value.run(themes, ids.anna, "", JSON.stringify(["ki", "klima"]), now);
  const start = attribute("start", "date");
  value.run(start, ids.ben, "", "2026-03-01", now);
  const lead = attribute("lead", "text", [], listId);
  value.run(lead, ids.ben, listId, "Jonas", now);
  // A value of the list-scoped attribute stored under another list must not count here.
  value.run(lead, ids.carla, randomUUID(), "Jonas", now);
});

const and = (...children: (FilterCondition | FilterGroup)[]): FilterGroup => ({ op: "and", children });
const cond = (f: string, op: FilterCondition["op"], value?: FilterCondition["value"]): FilterCondition =>
  value === undefined ? { field: f, op } : { field: f, op, value };

function run(subject: SubjectType, rule: FilterGroup): string[] {
  return matchingIds(db, subject, rule, ctx, listId)
    .map((id) => names.get(id)!)
    .sort();
}

type Case = [reason: string, rule: () => FilterGroup, expected: string[]];

const people: Record<string, Case[]> = {
  eq: [
    ["equality ignores case", () => and(cond("location", "eq", "HAMBURG")), ["Anna Berg"]],
    ["non-ASCII case folds too", () => and(cond("name", "eq", "ben özdemir")), ["Ben Özdemir"]],
    [
      "a past employer does not count as the company",
      () => and(cond("company", "eq", "Nordlicht GmbH")),
      ["Anna Berg"],
    ],
    ["numbers compare as numbers", () => and(cond("score", "eq", 80)), ["Anna Berg"]],
  ],
  ne: [
    [
      "records without a value are not equal either",
      () => and(cond("location", "ne", "Hamburg")),
      ["Ben Özdemir", "Carla Meier", "Dieter Dose", "Greta Geteilt"],
    ],
    [
      "people without a current company are not at that one",
      () => and(cond("company", "ne", "Südwind AG")),
      ["Anna Berg", "Carla Meier", "Dieter Dose", "Greta Geteilt"],
    ],
  ],
  contains: [
    ["part of the text, any case", () => and(cond("name", "contains", "ME")), ["Carla Meier"]],
    ["any of several e-mail addresses", () => and(cond("email", "contains", "@nordlicht")), ["Anna Berg"]],
    ["wildcards are plain text", () => and(cond("name", "contains", "%")), []],
  ],
  gte: [["at or above, unset scores excluded", () => and(cond("score", "gte", 40)), ["Anna Berg", "Ben Özdemir"]]],
  lte: [["only the caller's relationships count", () => and(cond("score", "lte", 95)), ["Anna Berg", "Ben Özdemir"]]],
  older_than_days: [
    ["last contact further back than n days", () => and(cond("last_contact", "older_than_days", 90)), ["Ben Özdemir"]],
    [
      "a number written as text is read",
      () => and(cond("created_at", "older_than_days", "99")),
      ["Anna Berg", "Ben Özdemir"],
    ],
  ],
  newer_than_days: [
    [
      "a colleague's meeting is not the caller's contact",
      () => and(cond("last_contact", "newer_than_days", 30)),
      ["Anna Berg"],
    ],
  ],
  in: [
    ["any of the tags", () => and(cond("tag", "in", ["vip"])), ["Anna Berg", "Dieter Dose"]],
    ["any of the roles", () => and(cond("role", "in", ["CTO", "CFO"])), ["Ben Özdemir"]],
  ],
  not_in: [
    [
      "none of the tags, untagged included",
      () => and(cond("tag", "not_in", ["Investor"])),
      ["Carla Meier", "Dieter Dose", "Greta Geteilt"],
    ],
  ],
  is_set: [
    ["has at least one tag", () => and(cond("tag", "is_set")), ["Anna Berg", "Ben Özdemir", "Dieter Dose"]],
    [
      "has a location",
      () => and(cond("location", "is_set")),
      ["Anna Berg", "Ben Özdemir", "Carla Meier", "Greta Geteilt"],
    ],
  ],
  not_set: [
    ["no current company", () => and(cond("company", "not_set")), ["Carla Meier", "Dieter Dose", "Greta Geteilt"]],
    ["no score of the caller", () => and(cond("score", "not_set")), ["Carla Meier", "Dieter Dose", "Greta Geteilt"]],
  ],
  within_km: [
    [
      "a city name or a full place label within the radius",
      () => and(cond("location", "within_km", { center_place_id: HAMBURG, radius_km: 100 })),
      ["Anna Berg", "Ben Özdemir"],
    ],
    [
      "a smaller radius leaves the farther city out",
      () => and(cond("location", "within_km", { center_place_id: HAMBURG, radius_km: 50 })),
      ["Anna Berg"],
    ],
    [
      "records shared into the account count, others' do not",
      () => and(cond("location", "within_km", { center_place_id: BERLIN, radius_km: 10 })),
      ["Greta Geteilt"],
    ],
  ],
  groups: [
    ["and needs every child", () => and(cond("tag", "in", ["VIP"]), cond("location", "eq", "Hamburg")), ["Anna Berg"]],
    [
      "or needs one child",
      () => ({ op: "or", children: [cond("name", "contains", "carla"), cond("score", "gte", 50)] }),
      ["Anna Berg", "Carla Meier"],
    ],
    [
      "not excludes what any child matches",
      () => ({ op: "not", children: [cond("tag", "in", ["VIP"]), cond("location", "is_set")] }),
      [],
    ],
    [
      "nested groups",
      () =>
        and(cond("tag", "is_set"), {
          op: "or",
          children: [cond("location", "eq", "kiel"), { op: "not", children: [cond("location", "is_set")] }],
        }),
      ["Ben Özdemir", "Dieter Dose"],
    ],
  ],
  custom: [
    ["number attribute", () => and(cond(field.ticket!, "gte", 100_000)), ["Anna Berg"]],
    ["select attribute by option id", () => and(cond(field.prio!, "in", ["o2"])), ["Carla Meier"]],
    ["multi-select holds any of the ids", () => and(cond(field.themen!, "in", ["klima"])), ["Anna Berg"]],
    ["date attribute on or after a day", () => and(cond(field.start!, "gte", "2026-02-01")), ["Ben Özdemir"]],
    ["a leap day is a day like any other", () => and(cond(field.start!, "lte", "2028-02-29")), ["Ben Özdemir"]],
    ["a list attribute reads this list's values only", () => and(cond(field.lead!, "eq", "jonas")), ["Ben Özdemir"]],
    ["unset custom value", () => and(cond(field.ticket!, "not_set"), cond("tag", "is_set")), ["Dieter Dose"]],
  ],
};

describe("rule engine over people", () => {
  for (const [op, cases] of Object.entries(people)) {
    describe(op, () => {
      it.each(cases)("%s", (_reason, rule, expected) => {
        expect(run("person", rule())).toEqual(expected);
      });
    });
  }
});

const companies: Case[] = [
  ["country one of several", () => and(cond("hq_country", "in", ["at", "NO"])), ["Alpenblick", "Fjord AS"]],
  ["no website", () => and(cond("website", "not_set")), ["Alpenblick"]],
  [
    "within a radius of the company's city; another account's company stays out",
    () => and(cond("hq_city", "within_km", { center_place_id: HAMBURG, radius_km: 30 })),
    ["Nordlicht GmbH"],
  ],
  ["the company facet is the company's name", () => and(cond("company", "eq", "alpenblick")), ["Alpenblick"]],
  ["a company has the tags of its current people", () => and(cond("tag", "in", ["VIP"])), ["Nordlicht GmbH"]],
  ["counts current people only", () => and(cond("people_count", "gte", 1)), ["Nordlicht GmbH", "Südwind AG"]],
];

describe("rule engine over companies", () => {
  it.each(companies)("%s", (_reason, rule, expected) => {
    expect(run("company", rule())).toEqual(expected);
  });
});

describe("rules the engine refuses", () => {
  // The reason and the field as refusals name it: by its label, never by its key.
  const refusalOf = (rule: FilterGroup) => {
    try {
      run("person", rule);
    } catch (error) {
      return { message: (error as Error).message, data: (error as { data?: unknown }).data };
    }
    throw new Error("the rule was accepted");
  };
  it.each<[string, () => FilterGroup, string, Record<string, unknown>, RegExp]>([
    ["unknown field", () => and(cond("salary", "gte", 1)), "rule_field_gone", {}, /Feld, das es nicht mehr gibt/],
    [
      "operator the field does not offer",
      () => and(cond("name", "within_km", { center_place_id: HAMBURG, radius_km: 5 })),
      "rule_operator_mismatch",
      { field: { fieldKey: "name", label: "Name" } },
      /passt nicht zum Feld „Name“/,
    ],
    [
      "list operator without values",
      () => and(cond("tag", "in", [])),
      "rule_needs_values",
      { field: { fieldKey: "tag", label: "Tag" } },
      /mindestens einen Wert/,
    ],
    [
      "number operator with text, named by the field's label",
      () => and(cond("score", "gte", "viel")),
      "rule_needs_number",
      { field: { fieldKey: "score", label: "Beziehung" } },
      /„Beziehung“ braucht eine Zahl/,
    ],
    [
      "a word for a custom date, named by the attribute's label",
      () => and(cond(field.start!, "eq", "morgen")),
      "rule_needs_date",
      { field: { fieldKey: expect.stringMatching(/^custom\./), label: "start" } },
      /„start“ braucht ein Datum/,
    ],
    [
      "numbers with spaces, which the clock's own parser takes for a date",
      () => and(cond(field.start!, "eq", "1 2 3")),
      "rule_needs_date",
      { field: { fieldKey: expect.stringMatching(/^custom\./), label: "start" } },
      /„start“ braucht ein Datum/,
    ],
    [
      "a day with text after it, which would be cut off",
      () => and(cond(field.start!, "gte", "2026-02-01 und später")),
      "rule_needs_date",
      { field: { fieldKey: expect.stringMatching(/^custom\./), label: "start" } },
      /„start“ braucht ein Datum/,
    ],
    [
      "a time of day instead of a day",
      () => and(cond(field.start!, "gte", "2026-02-01T12:00:00Z")),
      "rule_needs_date",
      { field: { fieldKey: expect.stringMatching(/^custom\./), label: "start" } },
      /„start“ braucht ein Datum/,
    ],
    [
      "a number instead of a day",
      () => and(cond(field.start!, "lte", 20260201)),
      "rule_needs_date",
      { field: { fieldKey: expect.stringMatching(/^custom\./), label: "start" } },
      /„start“ braucht ein Datum/,
    ],
    [
      "30 February, which would roll over into March",
      () => and(cond(field.start!, "lte", "2026-02-30")),
      "rule_date_no_such_day",
      { field: { fieldKey: expect.stringMatching(/^custom\./), label: "start" }, value: "2026-02-30" },
      /Den Tag „2026-02-30“ gibt es nicht \(Bedingung „start“\)/,
    ],
    [
      "29 February of a year without one",
      () => and(cond(field.start!, "eq", "2026-02-29")),
      "rule_date_no_such_day",
      { field: { fieldKey: expect.stringMatching(/^custom\./), label: "start" }, value: "2026-02-29" },
      /Den Tag „2026-02-29“ gibt es nicht/,
    ],
    [
      "a thirteenth month",
      () => and(cond(field.start!, "gte", "2026-13-01")),
      "rule_date_no_such_day",
      { field: { fieldKey: expect.stringMatching(/^custom\./), label: "start" }, value: "2026-13-01" },
      /„2026-13-01“/,
    ],
    [
      "unknown centre place",
      () => and(cond("location", "within_km", { center_place_id: randomUUID(), radius_km: 5 })),
      "rule_place_missing",
      {},
      /Ort/,
    ],
    ["a field of the other subject", () => and(cond("hq_country", "eq", "DE")), "rule_field_gone", {}, /Feld/],
  ])("%s", (_reason, rule, reason, params, message) => {
    const refused = refusalOf(rule());
    expect(refused.data).toEqual({ reason, params });
    expect(refused.message).toMatch(message);
    expect(refused.message).not.toMatch(/custom\.|hq_country|salary/);
  });

  it("refuses a tree nested deeper than it will evaluate", () => {
    let rule: FilterGroup = and(cond("tag", "is_set"));
    for (let i = 0; i < 10; i++) rule = and(rule);
    expect(() => run("person", rule)).toThrow(/verschachtelt/);
  });
});

describe("preview", () => {
  it("counts every match and names a sorted sample", () => {
    expect(previewRule(db, "person", and(cond("location", "is_set")), ctx, 2)).toEqual({
      count: 4,
      sample: [{ name: "Anna Berg" }, { name: "Ben Özdemir" }],
    });
  });
});
