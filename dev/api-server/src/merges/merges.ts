import type { DuplicatePerson, MergeCandidateEntry, MergeDecideInput } from "@pylo/contract";
import type { Db } from "../db/db";
import {
  audienceOf,
  carryShares,
  mergeRefusal,
  ofAccounts,
  personAccess,
  userAccountsJson,
  visiblePeople,
  type Who,
} from "../access";
import { refusal } from "../refusal";

/**
 * Merges one of the user's own cards into another card they can see: addresses, phones,
 * stations, tags, scores, interactions, list places and shares move over; the dropped card goes
 * to the trash and open duplicate suggestions between the two count as merged. The kept card stays
 * visible where it was; the dropped card's shares may only follow where the user could share the
 * kept card themselves, else the merge is refused.
 */
export function mergeDirect(db: Db, who: Who, keepId: string, dropId: string) {
  const keep = personAccess(db, who, keepId, "change").person;
  const drop = personAccess(db, who, dropId, "change").person;
  const refused = mergeRefusal(db, who, keep, drop);
  if (refused) throw refusal(refused);
  const now = Date.now();
  const keepAudience = JSON.stringify([...audienceOf(db, keepId)]);
  db.transaction(() => {
    const run = (sql: string) => db.prepare(sql).run({ keep: keepId, drop: dropId, now, keepAudience });
    // One spelling per mailbox and one entry per number: the kept card's own, else the first.
    run(`DELETE FROM person_email WHERE person_id = @drop AND pylo_email_key(email) IN (
           SELECT pylo_email_key(email) FROM person_email WHERE person_id = @keep)`);
    run("UPDATE person_email SET person_id = @keep, is_primary = 0 WHERE person_id = @drop");
    run(`DELETE FROM person_email WHERE person_id = @keep AND is_primary = 0 AND EXISTS (
           SELECT 1 FROM person_email o WHERE o.person_id = @keep
             AND pylo_email_key(o.email) = pylo_email_key(person_email.email)
             AND (o.is_primary = 1 OR o.rowid < person_email.rowid))`);
    run(`DELETE FROM person_phone WHERE person_id = @drop AND pylo_phone_key(phone) <> '' AND pylo_phone_key(phone) IN (
           SELECT pylo_phone_key(phone) FROM person_phone WHERE person_id = @keep)`);
    run("UPDATE person_phone SET person_id = @keep WHERE person_id = @drop");
    run(`DELETE FROM person_phone WHERE person_id = @keep AND pylo_phone_key(phone) <> '' AND EXISTS (
           SELECT 1 FROM person_phone o WHERE o.person_id = @keep
             AND pylo_phone_key(o.phone) = pylo_phone_key(person_phone.phone) AND o.rowid < person_phone.rowid)`);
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
    carryShares(db, dropId, keepId);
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

interface CandidateRow {
  id: string;
  account_id: string;
  person_a_id: string;
  person_b_id: string;
  score: number;
  reason: string;
}

const DAY = 86_400_000;

function duplicatePerson(db: Db, who: Who, id: string, name: string): DuplicatePerson {
  const emails = db
    .prepare("SELECT email, is_primary FROM person_email WHERE person_id = ? ORDER BY is_primary DESC, rowid")
    .all(id) as { email: string; is_primary: number }[];
  const phones = (
    db.prepare("SELECT phone FROM person_phone WHERE person_id = ? ORDER BY rowid").all(id) as {
      phone: string;
    }[]
  ).map((r) => r.phone);
  const activity = db
    .prepare(
      `SELECT sum(kind = 'meeting') AS meetings, sum(kind = 'meeting' AND occurred_at >= ?) AS recent,
         max(occurred_at) AS last_at
       FROM interaction WHERE person_id = ? AND user_id = ?`,
    )
    .get(Date.now() - 90 * DAY, id, who.userId) as {
    meetings: number | null;
    recent: number | null;
    last_at: number | null;
  };
  const observations = db
    .prepare(
      `SELECT (SELECT count(*) FROM external_observation o JOIN linkedin_staging s
                 ON s.connected_account_id = o.connected_account_id AND s.external_id = o.external_id
               WHERE s.person_id = @id)
            + (SELECT count(*) FROM whatsapp_identity WHERE person_id = @id) AS n`,
    )
    .get({ id }) as { n: number };
  return {
    id,
    displayName: name,
    primaryEmail: emails.find((e) => e.is_primary === 1)?.email ?? null,
    emails: emails.map((e) => e.email),
    phones,
    meetingsAll: activity.meetings ?? 0,
    meetings90: activity.recent ?? 0,
    observations: observations.n,
    lastInteractionAt: activity.last_at === null ? null : new Date(activity.last_at),
  };
}

/** Open candidates of the user's accounts whose two cards the user can still see, with the cards. */
function openCandidates(db: Db, who: Who) {
  const rows = db
    .prepare(
      `SELECT id, account_id, person_a_id, person_b_id, score, reason FROM merge_candidate
       WHERE status = 'open' AND ${ofAccounts("account_id", "?")}
       ORDER BY score DESC, id`,
    )
    .all(userAccountsJson(who)) as CandidateRow[];
  const seen = new Map(
    visiblePeople(
      db,
      who,
      rows.flatMap((r) => [r.person_a_id, r.person_b_id]),
    ).map((p) => [p.id, p]),
  );
  return rows.flatMap((r) => {
    const a = seen.get(r.person_a_id);
    const b = seen.get(r.person_b_id);
    return a && b ? [{ row: r, a, b }] : [];
  });
}

/** The open candidates; each says which of its two people the user may keep (merging the other away). */
export function listCandidates(db: Db, who: Who): MergeCandidateEntry[] {
  return openCandidates(db, who).map(({ row, a, b }) => ({
    id: row.id,
    score: Math.min(1, Math.max(0, row.score)),
    reason: row.reason,
    a: duplicatePerson(db, who, a.id, a.display_name),
    b: duplicatePerson(db, who, b.id, b.display_name),
    can: { keepA: mergeRefusal(db, who, a, b) === undefined, keepB: mergeRefusal(db, who, b, a) === undefined },
  }));
}

/** Merges a candidate into the person the user keeps, or keeps its two people apart for good. */
export function decideCandidate(db: Db, who: Who, input: MergeDecideInput): Record<string, never> {
  const row = db
    .prepare(
      `SELECT id, account_id, person_a_id, person_b_id, score, reason FROM merge_candidate
       WHERE id = ? AND status = 'open' AND ${ofAccounts("account_id", "?")}`,
    )
    .get(input.candidateId, userAccountsJson(who)) as CandidateRow | undefined;
  if (!row || visiblePeople(db, who, [row.person_a_id, row.person_b_id]).length !== 2) {
    throw refusal("merge_suggestion_gone");
  }
  if (input.decision === "reject") {
    db.prepare("UPDATE merge_candidate SET status = 'rejected', decided_at = ? WHERE id = ?").run(Date.now(), row.id);
    return {};
  }
  const pair = [row.person_a_id, row.person_b_id];
  if (!pair.includes(input.keepPersonId)) {
    throw refusal("merge_keep_one_of_two");
  }
  mergeDirect(
    db,
    who,
    input.keepPersonId,
    pair.find((id) => id !== input.keepPersonId)!,
  );
  return {};
}

/** The number of candidates `listCandidates` answers. */
export function countOpenCandidates(db: Db, who: Who): number {
  return openCandidates(db, who).length;
}
