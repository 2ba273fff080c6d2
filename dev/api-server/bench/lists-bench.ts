// Measures the list procedures on the server side with 20,000 people: a Smart List whose rule
// matches about half of them, read a page at a time (plain, filtered and sorted), and the rule
// preview of the creation wizard, and the Smart List worked out again. Prints the median and the
// slowest of several runs in ms.
//
//   pnpm --filter api-server exec tsx bench/lists-bench.ts [--runs 20]

import { randomUUID } from "node:crypto";
import { getList, materialize } from "../src/lists/list-members";
import { createList, previewListRule } from "../src/lists/lists";
import { benchDatabase, measure as measureRuns, runsOption } from "./support";

const runs = runsOption(20);
const PEOPLE = 20_000;
const { db, who, account, userId, now, close } = benchDatabase("lists-bench");
const cities = ["Hamburg", "Berlin", "München", "Köln", "Kiel", "Bremen", "Leipzig", "Dresden"];
const tags = ["Investor", "Kunde", "Presse", "Team"].map((name) => {
  const id = randomUUID();
  db.prepare("INSERT INTO tag (id, account_id, name, color) VALUES (?, ?, ?, '#888')").run(id, account, name);
  return id;
});
db.transaction(() => {
  const person = db.prepare(
    "INSERT INTO person (id, home_account_id, display_name, location, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)",
  );
  const tag = db.prepare("INSERT INTO person_tag (person_id, tag_id) VALUES (?, ?)");
  const score = db.prepare("INSERT INTO relationship (person_id, user_id, score) VALUES (?, ?, ?)");
  const talk = db.prepare(
    "INSERT INTO interaction (id, person_id, user_id, kind, occurred_at) VALUES (?, ?, ?, 'email', ?)",
  );
  for (let i = 0; i < PEOPLE; i++) {
    const id = randomUUID();
    person.run(id, account, `Person ${String(i).padStart(5, "0")}`, cities[i % cities.length], now, now);
    tag.run(id, tags[i % 2]!);
    if (i % 3 === 0) tag.run(id, tags[2 + (i % 2)]!);
    score.run(id, userId, i % 101);
    talk.run(randomUUID(), id, userId, now - (i % 400) * 86_400_000);
  }
})();

const rule = { op: "and" as const, children: [{ field: "tag", op: "in" as const, value: ["Investor"] }] };
const list = createList(db, who, { name: "Investoren", subjectType: "person", rule });

const measure = (name: string, fn: () => unknown) => measureRuns(name, runs, fn);

const size = getList(db, who, { id: list.id, limit: 50, offset: 0 }).size;
console.log(`${PEOPLE} people, Smart List of ${size} members, ${runs} runs each`);
measure("lists.get, first page", () => getList(db, who, { id: list.id, limit: 50, offset: 0 }));
measure("lists.get, page 100", () => getList(db, who, { id: list.id, limit: 50, offset: 4950 }));
measure("lists.get, filtered by place and score", () =>
  getList(db, who, {
    id: list.id,
    limit: 50,
    offset: 0,
    filter: {
      op: "and",
      children: [
        { field: "location", op: "in", value: ["Hamburg", "Kiel"] },
        { field: "score", op: "gte", value: 50 },
      ],
    },
  }),
);
measure("lists.get, sorted by last contact", () =>
  getList(db, who, { id: list.id, limit: 50, offset: 0, sort: { field: "last_contact", direction: "desc" } }),
);
// Other connections' writes wait this long: the rule is worked out under the write lock.
measure("lists.materialize, nothing changed", () => materialize(db, list.id));
measure("lists.previewRule, tag", () => previewListRule(db, who, "person", rule));
measure("lists.previewRule, within 100 km of Hamburg", () =>
  previewListRule(db, who, "person", {
    op: "and",
    children: [
      {
        field: "location",
        op: "within_km",
        value: { center_place_id: "124c4db7-8dc2-507e-a255-de28e6581353", radius_km: 100 },
      },
      { field: "last_contact", op: "older_than_days", value: 90 },
    ],
  }),
);
close();
