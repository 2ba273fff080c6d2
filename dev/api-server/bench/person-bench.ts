// Measures people.get on the server side for a busy person: 2,000 interactions (a third of them
// meetings shared with others), 20 stations, addresses, phones, tags, lists with stage moves and
// record attributes, in a network of 20,000 people of a team of five. The time includes checking
// the answer against the contract, as the RPC layer does. Prints the median and the slowest run.
//
//   pnpm --filter api-server exec tsx bench/person-bench.ts [--runs 50]

import { randomUUID } from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { PersonProfile } from "@pylo/contract";
import { migrate, openDatabase } from "../src/db/db";
import type { Who } from "../src/access";
import { getPerson } from "../src/people/person-profile";

const runs = Number(process.argv[process.argv.indexOf("--runs") + 1] || 50) || 50;
const PEOPLE = 20_000;
const INTERACTIONS = 2_000;
const STATIONS = 20;
const DAY = 86_400_000;

const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pylo-person-bench-"));
const db = openDatabase(path.join(dir, "bench.sqlite"));
migrate(db);
// The auth server's user table, as far as the profile reads it (its migrator needs a running auth).
db.exec(`CREATE TABLE auth_user (id TEXT PRIMARY KEY, name TEXT NOT NULL, email TEXT NOT NULL,
  emailVerified INTEGER NOT NULL, image TEXT, createdAt INTEGER NOT NULL, updatedAt INTEGER NOT NULL)`);

const now = Date.now();
const users = Array.from({ length: 5 }, (_, i) => `bench-user-${i}`);
const home = randomUUID();
const team = randomUUID();
db.prepare("INSERT INTO account (id, name, kind, created_by, created_at) VALUES (?, 'Bench', 'personal', ?, ?)").run(
  home,
  users[0],
  now,
);
db.prepare("INSERT INTO account (id, name, kind, created_by, created_at) VALUES (?, 'Team', 'team', ?, ?)").run(
  team,
  users[0],
  now,
);
const member = db.prepare("INSERT INTO account_member (account_id, user_id, role, joined_at) VALUES (?, ?, ?, ?)");
member.run(home, users[0], "owner", now);
users.forEach((u, i) => member.run(team, u, i === 0 ? "owner" : "member", now));
for (const u of users) {
  db.prepare(
    "INSERT INTO auth_user (id, name, email, emailVerified, createdAt, updatedAt) VALUES (?, ?, ?, 0, ?, ?)",
  ).run(u, u, `${u}@bench.example`, now, now);
}
const who: Who = {
  userId: users[0]!,
  memberships: [
    { accountId: home, name: "Bench", kind: "personal", role: "owner", joinedAt: now },
    { accountId: team, name: "Team", kind: "team", role: "owner", joinedAt: now },
  ],
};

const subject = randomUUID();
db.transaction(() => {
  const person = db.prepare(
    "INSERT INTO person (id, home_account_id, display_name, location, created_at, updated_at) VALUES (?, ?, ?, 'Hamburg', ?, ?)",
  );
  const talk = db.prepare(
    "INSERT INTO interaction (id, person_id, user_id, kind, subject, occurred_at) VALUES (?, ?, ?, ?, ?, ?)",
  );
  const others: string[] = [];
  for (let i = 0; i < PEOPLE; i++) {
    const id = randomUUID();
    others.push(id);
    person.run(id, home, `Person ${String(i).padStart(5, "0")}`, now, now);
    for (let k = 0; k < 5; k++)
      talk.run(randomUUID(), id, users[i % 5], "email", null, now - ((i * 7 + k) % 900) * DAY);
  }
  person.run(subject, home, "Viel Beschäftigt", now, now);
  db.prepare(
    "INSERT INTO record_share (subject_type, subject_id, account_id, shared_by, shared_at) VALUES ('person', ?, ?, ?, ?)",
  ).run(subject, team, users[0], now);
  for (let i = 0; i < INTERACTIONS; i++) {
    const at = now - i * 3 * 3_600_000;
    const user = users[i % 5]!;
    const meeting = i % 3 === 0;
    talk.run(randomUUID(), subject, user, meeting ? "meeting" : "email", meeting ? "Abstimmung" : null, at);
    // Meetings with one to three others present.
    if (meeting)
      for (let k = 0; k <= i % 3; k++) talk.run(randomUUID(), others[(i * 13 + k) % 300]!, user, "meeting", null, at);
  }
  for (let i = 0; i < 5; i++) {
    db.prepare("INSERT INTO person_email (id, person_id, email, is_primary) VALUES (?, ?, ?, ?)").run(
      randomUUID(),
      subject,
      `viel${i}@bench.example`,
      i === 0 ? 1 : 0,
    );
  }
  for (let i = 0; i < 3; i++) {
    db.prepare("INSERT INTO person_phone (id, person_id, phone, type) VALUES (?, ?, ?, 'mobile')").run(
      randomUUID(),
      subject,
      `+49 170 ${1000000 + i}`,
    );
  }
  for (let i = 0; i < STATIONS; i++) {
    const company = randomUUID();
    db.prepare("INSERT INTO company (id, home_account_id, name, origin, created_at) VALUES (?, ?, ?, 'manual', ?)").run(
      company,
      home,
      `Firma ${i}`,
      now,
    );
    db.prepare(
      `INSERT INTO employment (id, person_id, company_id, title, started_on, ended_on, is_current, description)
       VALUES (?, ?, ?, 'Beraterin', ?, ?, ?, 'Projektarbeit')`,
    ).run(
      randomUUID(),
      subject,
      i % 4 === 0 ? null : company,
      `${2000 + i}-01`,
      i === STATIONS - 1 ? null : `${2001 + i}-01`,
      i === STATIONS - 1 ? 1 : 0,
    );
  }
  for (let i = 0; i < 10; i++) {
    const tag = randomUUID();
    db.prepare("INSERT INTO tag (id, account_id, name, color) VALUES (?, ?, ?, 'blue')").run(tag, home, `Tag ${i}`);
    db.prepare("INSERT INTO person_tag (person_id, tag_id) VALUES (?, ?)").run(subject, tag);
  }
  for (let i = 0; i < 10; i++) {
    const list = randomUUID();
    db.prepare(
      `INSERT INTO list (id, home_account_id, owner_user_id, name, subject_type, kind, created_at, updated_at)
       VALUES (?, ?, ?, ?, 'person', 'static', ?, ?)`,
    ).run(list, home, users[0], `Liste ${i}`, now, now);
    db.prepare("INSERT INTO list_member (list_id, subject_id, added_at) VALUES (?, ?, ?)").run(
      list,
      subject,
      now - i * DAY,
    );
    const stages = [randomUUID(), randomUUID()];
    stages.forEach((id, k) =>
      db
        .prepare("INSERT INTO list_stage (id, list_id, name, position, created_at) VALUES (?, ?, ?, ?, ?)")
        .run(id, list, `Phase ${k}`, k, now),
    );
    db.prepare("INSERT INTO list_stage_assignment (list_id, subject_id, stage_id, entered_at) VALUES (?, ?, ?, ?)").run(
      list,
      subject,
      stages[0],
      now,
    );
    db.prepare(
      "UPDATE list_stage_assignment SET stage_id = ?, entered_at = ? WHERE list_id = ? AND subject_id = ?",
    ).run(stages[1], now + 1, list, subject);
  }
  for (let i = 0; i < 5; i++) {
    const field = randomUUID();
    db.prepare(
      `INSERT INTO custom_field (id, account_id, subject_type, scope, key, label, data_type, created_by, created_at)
       VALUES (?, ?, 'person', 'record', ?, ?, 'number', ?, ?)`,
    ).run(field, home, `feld${i}`, `Feld ${i}`, users[0], now);
    db.prepare(
      "INSERT INTO custom_field_value (field_id, subject_id, list_id, value, updated_by, updated_at) VALUES (?, ?, '', ?, ?, ?)",
    ).run(field, subject, i * 1000, users[0], now);
  }
})();
db.exec("ANALYZE");

const read = () => PersonProfile.parse(getPerson(db, who, subject));
const first = read();
const times: number[] = [];
for (let i = 0; i < runs; i++) {
  const start = performance.now();
  read();
  times.push(performance.now() - start);
}
times.sort((a, b) => a - b);
console.log(
  `${PEOPLE} people; the person: ${first.meetingsAll} interactions, ${first.facts?.companies.length} stations, ` +
    `${first.connections.length} connections, ${first.timelineEvents.length} list events; ${runs} runs`,
);
const at = (q: number) => times[Math.min(times.length - 1, Math.floor(times.length * q))]!.toFixed(1).padStart(6);
console.log(`${"people.get".padEnd(24)} median ${at(0.5)} ms   p95 ${at(0.95)} ms   max ${at(1)} ms`);
db.close();
fs.rmSync(dir, { recursive: true, force: true });
