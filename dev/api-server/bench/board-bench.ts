// Measures the list workspace's board and CSV procedures on the server side: a static list of
// 10,000 people with stages and a number attribute, read whole for a board (2,000 members), summed
// per stage, exported as CSV, and a 2,000-row import (half matched by e-mail, half new) into a
// fresh list each run. Prints the median and the slowest of several runs in ms.
//
//   pnpm --filter api-server exec tsx bench/board-bench.ts [--runs 10]

import { randomUUID } from "node:crypto";
import { WHOLE_LIST_LIMIT } from "@pylo/contract";
import { boardStats } from "../src/lists/boards";
import { createCustomField } from "../src/custom-fields/custom-fields";
import { exportCsv, importRows } from "../src/lists/list-csv";
import { createList } from "../src/lists/lists";
import { getList } from "../src/lists/list-members";
import { benchDatabase, measure, runsOption } from "./support";

const runs = runsOption(10);
const MEMBERS = 10_000;
const IMPORT_ROWS = 2000;
const { db, who, account, now, close } = benchDatabase("board-bench");

const ids: string[] = [];
db.transaction(() => {
  const person = db.prepare(
    "INSERT INTO person (id, home_account_id, display_name, location, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)",
  );
  const email = db.prepare("INSERT INTO person_email (id, person_id, email, is_primary) VALUES (?, ?, ?, 1)");
  for (let i = 0; i < MEMBERS; i++) {
    const id = randomUUID();
    person.run(id, account, `Person ${String(i).padStart(5, "0")}`, "Hamburg", now, now);
    email.run(randomUUID(), id, `person.${i}@example.org`);
    ids.push(id);
  }
})();
const list = createList(db, who, { name: "Pipeline", subjectType: "person" });
db.transaction(() => {
  const insert = db.prepare("INSERT OR IGNORE INTO list_member (list_id, subject_id, added_at) VALUES (?, ?, ?)");
  for (const id of ids) insert.run(list.id, id, now);
})();
const field = createCustomField(db, who, {
  subjectType: "person",
  scope: "list",
  listId: list.id,
  key: "ticket",
  label: "Ticket",
  dataType: "number",
  options: [],
});
const stages = ["Erstkontakt", "Gespräch", "Angebot", "Zusage"].map((name, i) => {
  const id = randomUUID();
  db.prepare("INSERT INTO list_stage (id, list_id, name, position, created_at) VALUES (?, ?, ?, ?, ?)").run(
    id,
    list.id,
    name,
    i + 1,
    now,
  );
  return id;
});
db.transaction(() => {
  const assign = db.prepare(
    "INSERT INTO list_stage_assignment (list_id, subject_id, stage_id, entered_at) VALUES (?, ?, ?, ?)",
  );
  const value = db.prepare(
    "INSERT INTO custom_field_value (field_id, subject_id, list_id, value, updated_by, updated_at) VALUES (?, ?, ?, ?, ?, ?)",
  );
  ids.forEach((id, i) => {
    assign.run(list.id, id, stages[i % stages.length], now - (i % 60) * 86_400_000);
    value.run(field.id, id, list.id, 25_000 * (i % 40), who.userId, now);
  });
})();

const rows = Array.from({ length: IMPORT_ROWS }, (_, i) => ({
  name: `Import ${i}`,
  // Every second row names a known address.
  email: i % 2 === 0 ? `person.${i}@example.org` : `neu.${i}.${randomUUID().slice(0, 8)}@example.org`,
}));

console.log(`${MEMBERS} members, ${stages.length} stages, ${runs} runs each`);
measure(`lists.get, whole board (${WHOLE_LIST_LIMIT} members)`, runs, () =>
  getList(db, who, { id: list.id, limit: WHOLE_LIST_LIMIT, offset: 0, columns: [`custom.${field.id}`] }),
);
measure("lists.boardStats with a sum", runs, () =>
  boardStats(db, who, { listId: list.id, sumField: `custom.${field.id}` }),
);
measure(`lists.exportCsv, ${MEMBERS} members`, runs, () => exportCsv(db, who, list.id, "de"));
measure(`lists.importRows, ${IMPORT_ROWS} rows into a new list`, runs, () => {
  const target = createList(db, who, { name: "Import", subjectType: "person" });
  importRows(db, who, { listId: target.id, rows });
});
close();
