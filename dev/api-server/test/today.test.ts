import { randomUUID } from "node:crypto";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openDatabase } from "../src/db/db";
import { berlinDay, nextBirthday } from "../src/heute/heute";
import { createTeam, personalAccountOf, rpc, signUp, startTestServer, type TestServer } from "./support";

const DAY = 86_400_000;
let server: TestServer;

beforeAll(async () => {
  server = await startTestServer();
});
afterAll(() => server.stop());

const personalAccount = (userId: string) => personalAccountOf(server.db, userId);

function addPerson(home: string, name: string, opts: { birthday?: string; location?: string } = {}): string {
  const id = randomUUID();
  server.db
    .prepare(
      "INSERT INTO person (id, home_account_id, display_name, birthday, location, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
    )
    .run(id, home, name, opts.birthday ?? null, opts.location ?? null, Date.now(), Date.now());
  return id;
}
const setScore = (personId: string, userId: string, score: number) =>
  server.db
    .prepare("INSERT INTO relationship (person_id, user_id, score) VALUES (?, ?, ?)")
    .run(personId, userId, score);
const interact = (personId: string, userId: string, at: number) =>
  server.db
    .prepare("INSERT INTO interaction (id, person_id, user_id, kind, occurred_at) VALUES (?, ?, ?, 'meeting', ?)")
    .run(randomUUID(), personId, userId, at);

/** The birthday that falls `days` Berlin days after today, as a date in 1985. */
function birthdayIn(days: number): string {
  const [y, m, d] = berlinDay(Date.now()).split("-").map(Number) as [number, number, number];
  return `1985${new Date(Date.UTC(y, m - 1, d + days)).toISOString().slice(4, 10)}`;
}

describe("nextBirthday", () => {
  it.each([
    ["1990-06-15", "2025-06-15", { day: "2025-06-15", inDays: 0 }],
    ["1990-06-16", "2025-06-15", { day: "2025-06-16", inDays: 1 }],
    ["1990-06-14", "2025-06-15", { day: "2026-06-14", inDays: 364 }],
    ["--01-02", "2025-12-31", { day: "2026-01-02", inDays: 2 }],
    ["1992-02-29", "2025-02-20", { day: "2025-02-28", inDays: 8 }],
    ["1992-02-29", "2028-02-20", { day: "2028-02-29", inDays: 9 }],
    ["1990-04-31", "2025-01-01", undefined],
    ["1990-13-01", "2025-01-01", undefined],
    ["15.06.1990", "2025-01-01", undefined],
  ])("%s seen on %s", (birthday, today, expected) => {
    expect(nextBirthday(birthday, today)).toEqual(expected);
  });
});

describe("berlinDay", () => {
  it.each([
    ["2025-12-13T23:30:00Z", "2025-12-14"],
    ["2025-07-01T22:30:00Z", "2025-07-02"],
    ["2025-07-01T21:30:00Z", "2025-07-01"],
  ])("%s is %s in Berlin", (instant, day) => {
    expect(berlinDay(Date.parse(instant))).toBe(day);
  });
});

describe("heute.overview", () => {
  let user: Awaited<ReturnType<typeof signUp>>;
  let ids: Record<string, string>;

  beforeAll(async () => {
    user = await signUp(server, "Heute Nutzerin");
    const home = personalAccount(user.userId);
    const now = Date.now();
    ids = {
      warmQuiet: addPerson(home, "Wilma Warm"),
      warmNever: addPerson(home, "Nina Nie"),
      warmRecent: addPerson(home, "Rita Rege"),
      cold: addPerson(home, "Karl Kalt"),
      tomorrow: addPerson(home, "Tom Morgen", { birthday: birthdayIn(1) }),
      today: addPerson(home, "Hanna Heute", { birthday: birthdayIn(0) }),
      later: addPerson(home, "Lars Später", { birthday: birthdayIn(45) }),
    };
    setScore(ids.warmQuiet!, user.userId, 90);
    interact(ids.warmQuiet!, user.userId, now - 45 * DAY);
    setScore(ids.warmNever!, user.userId, 70);
    setScore(ids.warmRecent!, user.userId, 85);
    interact(ids.warmRecent!, user.userId, now - 2 * DAY);
    interact(ids.warmRecent!, user.userId, now - 2 * DAY + 60_000);
    interact(ids.warmRecent!, user.userId, now);
    setScore(ids.cold!, user.userId, 20);
    interact(ids.cold!, user.userId, now - 100 * DAY);
    interact(ids.cold!, user.userId, now - 1000);

    // Someone else's people and contacts never show.
    const other = await signUp(server, "Andere Person");
    const otherPerson = addPerson(personalAccount(other.userId), "Fremd Fremder", { birthday: birthdayIn(2) });
    setScore(otherPerson, other.userId, 99);
    interact(otherPerson, other.userId, now);
  });

  const overview = async (locale: string) => {
    const res = await rpc(server, "heute/overview", { json: { locale } }, { token: user.token });
    expect(res.status).toBe(200);
    return res.body.json;
  };

  it("counts the last seven Berlin days, oldest first, ending today", async () => {
    const o = await overview("de");
    expect(o.contactsByDay).toHaveLength(7);
    expect(o.contactsByDay.at(-1)).toEqual({ day: berlinDay(Date.now()), count: 2 });
    expect(o.contactsByDay.at(-3)).toEqual({ day: berlinDay(Date.now() - 2 * DAY), count: 2 });
    expect(o.contactsByDay.reduce((sum: number, d: { count: number }) => sum + d.count, 0)).toBe(4);
    // Two people, however often.
    expect(o.stats.contactsThisWeek).toBe(2);
  });

  it("names warm relationships without contact for the cooling period, strongest first", async () => {
    const o = await overview("de");
    expect(o.coolingAfterDays).toBe(30);
    expect(o.cooling.map((c: { displayName: string }) => c.displayName)).toEqual(["Wilma Warm", "Nina Nie"]);
    expect(o.stats.coolingCount).toBe(2);
    expect(o.cooling[0]).toMatchObject({ id: ids.warmQuiet, score: 90, daysSinceContact: 45 });
    expect(Date.parse(o.cooling[0].lastInteractionAt)).toBeGreaterThan(0);
    expect(o.cooling[1]).toMatchObject({ score: 70, daysSinceContact: null, lastInteractionAt: null });
  });

  it("lists the birthdays of the window in order of their distance", async () => {
    const o = await overview("de");
    expect(o.birthdayWindowDays).toBe(30);
    expect(o.upcomingBirthdays.map((b: { displayName: string; inDays: number }) => [b.displayName, b.inDays])).toEqual([
      ["Hanna Heute", 0],
      ["Tom Morgen", 1],
    ]);
    expect(o.stats.upcomingBirthdayCount).toBe(2);
    expect(o.upcomingBirthdays[1].nextBirthday).toBe(berlinDay(Date.now() + DAY));
  });

  it("writes the overview text in the language asked for", async () => {
    const de = (await overview("de")).dailyOverview.text;
    const en = (await overview("en")).dailyOverview.text;
    expect(de).toContain("Kontakt mit 2 Personen");
    expect(de).toContain("Wilma Warm (45 Tage ohne Kontakt)");
    expect(de).toContain("Nächster Geburtstag: Hanna Heute, heute.");
    expect(en).toContain("in touch with 2 people");
    expect(en).toContain("Next birthday: Hanna Heute, today.");
  });

  it("refuses an unknown language and a caller without session", async () => {
    expect((await rpc(server, "heute/overview", { json: { locale: "fr" } }, { token: user.token })).status).toBe(400);
    expect((await rpc(server, "heute/overview", { json: { locale: "de" } })).status).toBe(401);
  });

  it("is empty but whole for a new user", async () => {
    const fresh = await signUp(server, "Neu Ling");
    const res = await rpc(server, "heute/overview", { json: {} }, { token: fresh.token });
    expect(res.body.json).toMatchObject({
      stats: { contactsThisWeek: 0, coolingCount: 0, upcomingBirthdayCount: 0 },
      cooling: [],
      upcomingBirthdays: [],
    });
    expect(res.body.json.contactsByDay.map((d: { count: number }) => d.count)).toEqual([0, 0, 0, 0, 0, 0, 0]);
    expect(res.body.json.dailyOverview.text).toContain("noch keinen Kontakt");
  });
});

describe("search.suggest", () => {
  it("suggests names from the user's own and team records only, with counts", async () => {
    const anna = await signUp(server, "Anna Suche");
    const bert = await signUp(server, "Bert Suche");
    const stranger = await signUp(server, "Fremde Suche");
    const team = createTeam(server.db, "Suchteam", anna.userId);
    server.db
      .prepare("INSERT INTO account_member (account_id, user_id, role, joined_at) VALUES (?, ?, 'member', ?)")
      .run(team, bert.userId, Date.now());
    const annaHome = personalAccount(anna.userId);
    const bertHome = personalAccount(bert.userId);
    const db = server.db;

    const company = randomUUID();
    db.prepare("INSERT INTO company (id, home_account_id, name, created_at) VALUES (?, ?, 'Elbtal Logistik', ?)").run(
      company,
      annaHome,
      Date.now(),
    );
    for (const [name, location] of [
      ["Eva Eins", "Hamburg"],
      ["Emil Zwei", "Hamburg"],
      ["Erik Drei", "Bremen"],
    ] as const) {
      const p = addPerson(annaHome, name, { location });
      db.prepare(
        "INSERT INTO employment (id, person_id, company_id, title, is_current) VALUES (?, ?, ?, 'CTO', 1)",
      ).run(randomUUID(), p, company);
    }
    db.prepare("INSERT INTO tag (id, account_id, name, color) VALUES (?, ?, 'Investor', 'purple')").run(
      randomUUID(),
      annaHome,
    );
    // Bert's record shared into the team is Anna's to see; his private tag and Bert's own list are not.
    const shared = addPerson(bertHome, "Berta Geteilt", { location: "Kiel" });
    db.prepare(
      "INSERT INTO record_share (subject_type, subject_id, account_id, shared_by, shared_at) VALUES ('person', ?, ?, ?, ?)",
    ).run(shared, team, bert.userId, Date.now());
    db.prepare("INSERT INTO tag (id, account_id, name, color) VALUES (?, ?, 'Geheim', 'red')").run(
      randomUUID(),
      bertHome,
    );
    db.prepare(
      `INSERT INTO list (id, home_account_id, owner_user_id, name, subject_type, kind, created_at, updated_at)
       VALUES (?, ?, ?, ?, 'person', 'static', ?, ?)`,
    ).run(randomUUID(), bertHome, bert.userId, "Berts Liste", Date.now(), Date.now());
    db.prepare(
      `INSERT INTO list (id, home_account_id, owner_user_id, name, subject_type, kind, created_at, updated_at)
       VALUES (?, ?, ?, ?, 'person', 'static', ?, ?)`,
    ).run(randomUUID(), team, bert.userId, "Teamliste", Date.now(), Date.now());
    addPerson(personalAccount(stranger.userId), "Fremd", { location: "Paris" });

    const res = await rpc(server, "search/suggest", {}, { token: anna.token });
    expect(res.status).toBe(200);
    expect(res.body.json).toEqual({
      tags: [{ name: "Investor", color: "purple" }],
      companies: [{ name: "Elbtal Logistik" }],
      lists: [{ name: "Teamliste" }],
      roles: [{ name: "CTO", count: 3 }],
      locations: [
        { name: "Hamburg", count: 2 },
        { name: "Bremen", count: 1 },
        { name: "Kiel", count: 1 },
      ],
    });
    expect((await rpc(server, "search/suggest", {})).status).toBe(401);
  });

  it("shows a change at once, whoever made it", async () => {
    const user = await signUp(server, "Frische Suche");
    const home = personalAccount(user.userId);
    const locations = async () =>
      ((await rpc(server, "search/suggest", {}, { token: user.token })).body.json.locations as { name: string }[]).map(
        (l) => l.name,
      );
    const other = openDatabase(path.join(server.dir, "pylo.sqlite"));
    try {
      const cases: [string, (name: string) => void][] = [
        ["a change through the server's own connection", (name) => addPerson(home, "Eigene", { location: name })],
        [
          "a change by another process on the same file",
          (name) =>
            other
              .prepare(
                "INSERT INTO person (id, home_account_id, display_name, location, created_at, updated_at) VALUES (?, ?, 'Fremde', ?, 0, 0)",
              )
              .run(randomUUID(), home, name),
        ],
      ];
      for (const [reason, change] of cases) {
        const before = await locations();
        const name = `Ort ${randomUUID()}`;
        change(name);
        expect(await locations(), reason).toEqual([...before, name].sort());
      }
    } finally {
      other.close();
    }
  });
});
