import { randomUUID } from "node:crypto";
import type { Db } from "../db/db";
import { changeablePeople, ofAccounts, personAccess, personalAccount, userAccountsJson, type Who } from "../access";
import { refusal } from "../refusal";

const TAG_COLOURS = ["blue", "purple", "green", "orange", "teal", "red"] as const;

function colourFor(name: string): string {
  let hash = 0;
  for (const c of name.toLowerCase()) hash = (Math.imul(hash, 31) + c.charCodeAt(0)) | 0;
  return TAG_COLOURS[Math.abs(hash) % TAG_COLOURS.length]!;
}

/**
 * Tags the people among `personIds` the user may change; the others are answered as refused. The tag lives in the card's home account when the
 * user belongs to it (so colleagues see it too), else in the user's own account; a tag of the
 * same name (ignoring case) is reused, and a new one takes the colour the user already gave
 * that name elsewhere.
 */
export function assignTagMany(db: Db, who: Who, personIds: string[], rawName: string) {
  const name = rawName.trim();
  const { people, refused } = changeablePeople(db, who, personIds);
  const member = new Set(who.memberships.map((m) => m.accountId));
  const mine = personalAccount(who);
  const findTag = db.prepare("SELECT id, name FROM tag WHERE account_id = ? AND lower(name) = lower(?)");
  const knownColour = db
    .prepare(`SELECT color FROM tag WHERE lower(name) = lower(?) AND ${ofAccounts("account_id", "?")} LIMIT 1`)
    .get(name, userAccountsJson(who)) as { color: string } | undefined;
  const insertTag = db.prepare("INSERT INTO tag (id, account_id, name, color) VALUES (?, ?, ?, ?)");
  const tagPerson = db.prepare("INSERT OR IGNORE INTO person_tag (person_id, tag_id) VALUES (?, ?)");
  let shownName = name;
  db.transaction(() => {
    const tagIds = new Map<string, string>();
    for (const p of people) {
      const account = member.has(p.home_account_id) ? p.home_account_id : mine;
      let tagId = tagIds.get(account);
      if (!tagId) {
        const existing = findTag.get(account, name) as { id: string; name: string } | undefined;
        if (existing) {
          tagId = existing.id;
          shownName = existing.name;
        } else {
          tagId = randomUUID();
          insertTag.run(tagId, account, name, knownColour?.color ?? colourFor(name));
        }
        tagIds.set(account, tagId);
      }
      tagPerson.run(p.id, tagId);
    }
  })();
  return { name: shownName, assigned: people.length, refused };
}

/** Removes the tag of that name (ignoring case) that the user can see from the people they may change. */
export function unassignTagMany(db: Db, who: Who, personIds: string[], rawName: string) {
  const { people, refused } = changeablePeople(db, who, personIds);
  const result = db
    .prepare(
      `DELETE FROM person_tag WHERE person_id IN (SELECT value FROM json_each(@people))
         AND tag_id IN (SELECT t.id FROM tag t WHERE lower(t.name) = lower(@name)
           AND (${ofAccounts("t.account_id")}
             OR t.account_id IN (SELECT home_account_id FROM person WHERE id IN (SELECT value FROM json_each(@people)))))
       RETURNING person_id`,
    )
    .all({
      people: JSON.stringify(people.map((p) => p.id)),
      name: rawName.trim(),
      accounts: userAccountsJson(who),
    }) as {
    person_id: string;
  }[];
  return { removed: new Set(result.map((r) => r.person_id)).size, refused };
}

/** The tags of the user's accounts, one per name. */
export function listTags(db: Db, who: Who) {
  const rows = db
    .prepare(
      `SELECT t.id, t.name, t.color FROM tag t JOIN account a ON a.id = t.account_id
       WHERE ${ofAccounts("t.account_id", "?")} ORDER BY t.name, a.kind = 'team'`,
    )
    .all(userAccountsJson(who)) as { id: string; name: string; color: string }[];
  const seen = new Set<string>();
  return rows.filter((t) => !seen.has(t.name.toLowerCase()) && seen.add(t.name.toLowerCase()));
}

export function assignTag(db: Db, who: Who, personId: string, name: string) {
  personAccess(db, who, personId, "change");
  assignTagMany(db, who, [personId], name);
  return {};
}

/** Takes one tag off the person; a tag that is not (or no longer) there is reported. */
export function unassignTag(db: Db, who: Who, personId: string, tagId: string) {
  const { person } = personAccess(db, who, personId, "change");
  const removed = db
    .prepare(
      `DELETE FROM person_tag WHERE person_id = @person AND tag_id = @tag AND tag_id IN (
         SELECT id FROM tag WHERE account_id = @home OR ${ofAccounts("account_id")})`,
    )
    .run({ person: personId, tag: tagId, home: person.home_account_id, accounts: userAccountsJson(who) });
  if (removed.changes === 0) throw refusal("tag_not_on_person");
  return {};
}
