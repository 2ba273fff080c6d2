import { ORPCError } from "@orpc/server";
import type { Db } from "../db";
import { assertVisibleOnlyWhereAllowed, audienceOf, personalAccount, visiblePeople, type Who } from "./access";

/**
 * Merges one of the user's own cards into another card they can see: addresses, phones,
 * stations, tags, scores, interactions, list places and shares move over; the dropped card goes
 * to the trash and open duplicate suggestions between the two count as merged. The kept card stays
 * visible where it was; the dropped card's shares may only follow where the user could share the
 * kept card themselves, else the merge is refused.
 */
export function mergeDirect(db: Db, who: Who, keepId: string, dropId: string) {
  const mine = personalAccount(who);
  const found = visiblePeople(db, who, [keepId, dropId]);
  const keep = found.find((p) => p.id === keepId);
  const drop = found.find((p) => p.id === dropId);
  if (!keep || !drop) throw new ORPCError("NOT_FOUND", { message: "Diese Personen gibt es nicht." });
  if (drop.home_account_id !== mine) {
    throw new ORPCError("FORBIDDEN", { message: "Zusammenführen geht nur mit eigenen Kontakten." });
  }
  assertVisibleOnlyWhereAllowed(
    db,
    who,
    keep,
    [...audienceOf(db, dropId)].filter((account) => account !== drop.home_account_id),
    "Zusammenführen geht nicht: die Karte würde in Teams sichtbar, die sie bisher nicht sehen.",
  );
  const now = Date.now();
  const keepAudience = JSON.stringify([...audienceOf(db, keepId)]);
  db.transaction(() => {
    const run = (sql: string) => db.prepare(sql).run({ keep: keepId, drop: dropId, now, keepAudience });
    run("UPDATE person_email SET person_id = @keep, is_primary = 0 WHERE person_id = @drop");
    run(`DELETE FROM person_email WHERE person_id = @keep AND is_primary = 0 AND EXISTS (
           SELECT 1 FROM person_email o WHERE o.person_id = @keep AND lower(o.email) = lower(person_email.email)
             AND (o.is_primary = 1 OR o.rowid < person_email.rowid))`);
    run("UPDATE person_phone SET person_id = @keep WHERE person_id = @drop");
    run("UPDATE employment SET person_id = @keep WHERE person_id = @drop");
    run(
      "INSERT OR IGNORE INTO person_tag (person_id, tag_id) SELECT @keep, tag_id FROM person_tag WHERE person_id = @drop",
    );
    run(`INSERT INTO relationship (person_id, user_id, score) SELECT @keep, user_id, score FROM relationship WHERE person_id = @drop
         ON CONFLICT (person_id, user_id) DO UPDATE SET score = max(coalesce(score, 0), coalesce(excluded.score, 0))`);
    run("UPDATE interaction SET person_id = @keep WHERE person_id = @drop");
    run(`INSERT OR IGNORE INTO list_member (list_id, subject_id, added_at)
         SELECT list_id, @keep, added_at FROM list_member WHERE subject_id = @drop`);
    run("DELETE FROM list_member WHERE subject_id = @drop");
    run(`INSERT OR IGNORE INTO record_share (subject_type, subject_id, account_id, shared_by, shared_at)
         SELECT subject_type, @keep, account_id, shared_by, shared_at FROM record_share
         WHERE subject_type = 'person' AND subject_id = @drop`);
    // Team groups the dropped card headed go over to the kept card where the team sees it (and it is
    // in no other group there); elsewhere they come apart, so their members show as rows again.
    run(`UPDATE person_link SET primary_person_id = @keep WHERE primary_person_id = @drop
         AND account_id IN (SELECT value FROM json_each(@keepAudience))
         AND NOT EXISTS (SELECT 1 FROM person_link o WHERE o.account_id = person_link.account_id
           AND o.person_id = @keep AND o.primary_person_id <> @drop)`);
    run("DELETE FROM person_link WHERE person_id = @drop OR primary_person_id = @drop");
    run(`INSERT OR IGNORE INTO person_link (account_id, person_id, primary_person_id, linked_by, linked_at)
         SELECT DISTINCT account_id, @keep, @keep, linked_by, linked_at FROM person_link WHERE primary_person_id = @keep`);
    run(`UPDATE merge_candidate SET status = 'merged', decided_at = @now WHERE status = 'open'
         AND ((person_a_id = @keep AND person_b_id = @drop) OR (person_a_id = @drop AND person_b_id = @keep))`);
    run("UPDATE person SET deleted_at = @now, updated_at = @now WHERE id = @drop");
    run("UPDATE person SET updated_at = @now WHERE id = @keep");
  })();
  return { keptPersonId: keepId };
}
