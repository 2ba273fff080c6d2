import type { Db } from "../db/db";
import { inScope, teamOf, type Who } from "../access";
import { refusal } from "../refusal";

// Link tables by record kind; the kind never comes from a request.
const LINKS = {
  person: {
    table: "person",
    links: "person_link",
    member: "person_id",
    primary: "primary_person_id",
    refused: "link_people_unseen",
  },
  company: {
    table: "company",
    links: "company_link",
    member: "company_id",
    primary: "primary_company_id",
    refused: "link_companies_unseen",
  },
} as const;

/**
 * Links records the team sees as one: the row of the first record (or of a group one of them
 * already belongs to) carries them all from now on. Records the team does not see are left out
 * and answered as refused; fewer than two left links nothing and is refused as a whole.
 */
export function linkInTeam(db: Db, who: Who, kind: keyof typeof LINKS, recordIds: string[], teamAccountId: string) {
  teamOf(who, teamAccountId);
  const { table, links, member, primary, refused } = LINKS[kind];
  const requested = [...new Set(recordIds)];
  const inTeam = new Set(
    (
      db
        .prepare(
          `SELECT x.id FROM ${table} x WHERE x.id IN (SELECT value FROM json_each(@ids)) AND x.deleted_at IS NULL
             AND ${inScope("x", kind)}`,
        )
        .all({ ids: JSON.stringify(requested), accountId: teamAccountId }) as { id: string }[]
    ).map((r) => r.id),
  );
  const ids = requested.filter((id) => inTeam.has(id));
  if (ids.length < 2) throw refusal(refused);
  const notLinked = requested.filter((id) => !inTeam.has(id)).map((id) => ({ id, reason: "not_in_team" as const }));
  return db.transaction(() => {
    const existing = db
      .prepare(
        `SELECT ${member} AS member, ${primary} AS primary_id FROM ${links} WHERE account_id = @team
           AND (${member} IN (SELECT value FROM json_each(@ids)) OR ${primary} IN (SELECT value FROM json_each(@ids)))`,
      )
      .all({ team: teamAccountId, ids: JSON.stringify(ids) }) as { member: string; primary_id: string }[];
    const primaries = new Set(existing.map((e) => e.primary_id));
    const head = ids.map((id) => existing.find((e) => e.member === id)?.primary_id ?? id)[0]!;
    // Whole groups join: every member of a group touched here moves under the one primary.
    const members = new Set(ids);
    for (const row of db
      .prepare(
        `SELECT ${member} AS member FROM ${links} WHERE account_id = ? AND ${primary} IN (SELECT value FROM json_each(?))`,
      )
      .all(teamAccountId, JSON.stringify([...primaries])) as { member: string }[]) {
      members.add(row.member);
    }
    for (const p of primaries) members.add(p);
    const upsert = db.prepare(
      `INSERT INTO ${links} (account_id, ${member}, ${primary}, linked_by, linked_at) VALUES (?, ?, ?, ?, ?)
       ON CONFLICT (account_id, ${member}) DO UPDATE SET ${primary} = excluded.${primary}`,
    );
    const now = Date.now();
    for (const m of members) upsert.run(teamAccountId, m, head, who.userId, now);
    return { linked: members.size, refused: notLinked };
  })();
}
