import { randomUUID } from "node:crypto";
import type { FilterCondition, FilterGroup, PeopleListEntry, PeopleListInput, Refused } from "@pylo/contract";
import type { Db } from "../db/db";
import {
  ofAccounts,
  personAccess,
  personalAccount,
  personCan,
  reachableListsNamed,
  type ReadScope,
  sharePeopleInto,
  teamOf,
  visiblePeople,
  type VisiblePerson,
  type Who,
} from "../access";
import { linkInTeam } from "./links";
import { likePattern, searchText } from "../db/like";
import { matchCondition, matchPlan, personSearchMatch } from "./person-search";
import { memberSql } from "../lists/list-members";
import { fieldCatalogue, Params, ruleSql, type RuleContext } from "../lists/rules";
import { suppressPeople } from "./trash";
import { refusal } from "../refusal";

export type PeopleFilter = Omit<PeopleListInput, "sort" | "limit" | "offset">;

const DAY = 86_400_000;

/** The facets the rule engine knows, as one rule over people. */
export function facetRule(f: PeopleFilter): FilterGroup {
  const children: (FilterCondition | FilterGroup)[] = [];
  const anyOf = (field: string, values: string[] | undefined) => {
    if (values?.length) children.push({ field, op: "in", value: values });
  };
  anyOf("tag", f.tags);
  anyOf("company", f.companies);
  anyOf("role", f.roles);
  anyOf("location", f.locations);
  // The screen shows a person nobody has scored as 0.
  if (f.scoreMin !== undefined && f.scoreMin > 0) children.push({ field: "score", op: "gte", value: f.scoreMin });
  if (f.scoreMax !== undefined) {
    children.push({
      op: "or",
      children: [
        { field: "score", op: "lte", value: f.scoreMax },
        { field: "score", op: "not_set" },
      ],
    });
  }
  return { op: "and", children };
}

/** People in any of the named lists the user can reach. */
function inListsSql(db: Db, who: Who, names: string[], p: Params): string {
  const lists = reachableListsNamed(db, who, "person", names);
  return lists.length ? `(${lists.map((l) => memberSql(db, l, "p", p)).join(" OR ")})` : "0";
}

/**
 * Conditions on the rows of the scope's account (network_row n: the cards shown there) beyond
 * being there; those on the card itself need person p joined, which `from` then does. `ordered`:
 * the rows are read in a sort order, up to a page.
 */
function filterSql(
  db: Db,
  who: Who,
  scope: ReadScope,
  f: PeopleFilter,
  params: Record<string, unknown>,
  ordered = false,
) {
  params.accountId = scope.accountId;
  const where = ["n.account_id = @accountId"];
  let needsPerson = false;
  const search = searchText(f.search ?? "");
  const match = personSearchMatch(search);
  if (search && !match) {
    needsPerson = true;
    params.search = likePattern(search);
    where.push(`(p.display_name LIKE @search ESCAPE '\\'
      OR EXISTS (SELECT 1 FROM person_email e WHERE e.person_id = p.id AND e.email LIKE @search ESCAPE '\\')
      OR EXISTS (SELECT 1 FROM employment em JOIN company c ON c.id = em.company_id
                 WHERE em.person_id = p.id AND em.is_current = 1 AND c.name LIKE @search ESCAPE '\\'))`);
  }
  // The facets mean what they mean in a list's rule: one engine answers both.
  const facets = facetRule(f);
  if (facets.children.length || f.lists?.length) {
    needsPerson = true;
    const ctx: RuleContext = {
      accountId: scope.accountId,
      userIds: scope.userIds,
      linkedIn: scope.kind === "team" ? scope.accountId : undefined,
    };
    const p = new Params();
    where.push(ruleSql(db, fieldCatalogue(db, "person", ctx), facets, "p", p));
    if (f.lists?.length) where.push(inListsSql(db, who, f.lists, p));
    Object.assign(params, p.values);
  }
  if (f.networkChannel === "crm") where.push("n.from_linkedin = 0");
  else if (f.networkChannel === "linkedin") where.push("n.from_linkedin = 1");
  const from = needsPerson ? "network_row n JOIN person p ON p.id = n.person_id" : "network_row n";
  if (match) {
    params.match = match;
    // A page from rows the sort's index holds alone may walk the list (see MatchPlan). A count
    // reads every match either way, quickest from the matches.
    where.push(matchCondition(ordered && !needsPerson ? matchPlan(db, match) : "matches"));
  }
  return { from, where: where.join(" AND ") };
}

export function countPeople(db: Db, who: Who, scope: ReadScope, filter: PeopleFilter): number {
  const params: Record<string, unknown> = {};
  const { from, where } = filterSql(db, who, scope, filter, params);
  return (db.prepare(`SELECT count(*) AS n FROM ${from} WHERE ${where}`).get(params) as { n: number }).n;
}

// Each sort follows one index of network_row.
const ORDER: Record<PeopleListInput["sort"], string> = {
  name: "n.name_key, n.person_id",
  strength: "n.score DESC NULLS LAST, n.name_key, n.person_id",
  interactions: "n.meetings DESC, n.name_key, n.person_id",
  interaction: "n.last_at DESC NULLS LAST, n.name_key, n.person_id",
};

interface PageRow {
  id: string;
  display_name: string;
  image_url: string | null;
  location: string | null;
  home_account_id: string;
}

export function listPeople(db: Db, who: Who, scope: ReadScope, input: PeopleListInput): PeopleListEntry[] {
  const params: Record<string, unknown> = {};
  const { from, where } = filterSql(db, who, scope, input, params, true);
  // First the page's ids in order (an index walk), then the details of those few rows only.
  const pageIds = (
    db
      .prepare(
        `SELECT n.person_id FROM ${from} WHERE ${where} ORDER BY ${ORDER[input.sort]} LIMIT @limit OFFSET @offset`,
      )
      .all({ ...params, limit: input.limit, offset: input.offset }) as { person_id: string }[]
  ).map((r) => r.person_id);
  if (pageIds.length === 0) return [];
  const ids = JSON.stringify(pageIds);
  const rowsById = new Map(
    (
      db
        .prepare(
          `SELECT id, display_name, image_url, location, home_account_id FROM person
           WHERE id IN (SELECT value FROM json_each(?))`,
        )
        .all(ids) as PageRow[]
    ).map((r) => [r.id, r]),
  );
  const page = pageIds.map((id) => rowsById.get(id)!);
  const mine = personalAccount(who);

  // Group members per row (team view only), and the reverse map.
  const groups = new Map<string, string[]>(page.map((r) => [r.id, [r.id]]));
  if (scope.kind === "team") {
    const links = db
      .prepare(
        `SELECT primary_person_id AS primary_id, person_id FROM person_link
         WHERE account_id = ? AND primary_person_id IN (SELECT value FROM json_each(?)) AND person_id <> primary_person_id`,
      )
      .all(scope.accountId, ids) as { primary_id: string; person_id: string }[];
    for (const l of links) groups.get(l.primary_id)!.push(l.person_id);
  }
  const rowOf = new Map<string, string>();
  for (const [row, members] of groups) for (const m of members) rowOf.set(m, row);
  const allIds = JSON.stringify([...rowOf.keys()]);
  const users = JSON.stringify(scope.userIds);

  const homes = new Map<string, string>(
    (
      db.prepare("SELECT id, home_account_id FROM person WHERE id IN (SELECT value FROM json_each(?))").all(allIds) as {
        id: string;
        home_account_id: string;
      }[]
    ).map((r) => [r.id, r.home_account_id]),
  );

  const relationships = db
    .prepare(
      `SELECT r.person_id, r.user_id, r.score, u.name, u.email, u.image FROM relationship r
       LEFT JOIN auth_user u ON u.id = r.user_id
       WHERE r.person_id IN (SELECT value FROM json_each(?)) AND r.user_id IN (SELECT value FROM json_each(?))
       ORDER BY r.score DESC`,
    )
    .all(allIds, users) as {
    person_id: string;
    user_id: string;
    score: number | null;
    name: string | null;
    email: string | null;
    image: string | null;
  }[];

  const since90 = Date.now() - 90 * DAY;
  const activity = db
    .prepare(
      `SELECT person_id, count(*) AS total, sum(occurred_at >= ?) AS recent, max(occurred_at) AS last_at
       FROM interaction WHERE person_id IN (SELECT value FROM json_each(?)) AND user_id IN (SELECT value FROM json_each(?))
       GROUP BY person_id`,
    )
    .all(since90, allIds, users) as { person_id: string; total: number; recent: number; last_at: number }[];

  const emails = new Map(
    (
      db
        .prepare(
          "SELECT person_id, email FROM person_email WHERE is_primary = 1 AND person_id IN (SELECT value FROM json_each(?))",
        )
        .all(ids) as { person_id: string; email: string }[]
    ).map((r) => [r.person_id, r.email]),
  );

  const jobs = new Map<string, { title: string | null; company: string }>();
  for (const j of db
    .prepare(
      `SELECT em.person_id, em.title, coalesce(c.name, em.company_name) AS company FROM employment em
         LEFT JOIN company c ON c.id = em.company_id
       WHERE em.is_current = 1 AND em.person_id IN (SELECT value FROM json_each(?))
       ORDER BY em.started_on DESC`,
    )
    .all(ids) as { person_id: string; title: string | null; company: string }[]) {
    if (!jobs.has(j.person_id)) jobs.set(j.person_id, { title: j.title, company: j.company });
  }

  // A card's tags travel with it; beyond those the user sees the tags of their own accounts.
  const tags = new Map<string, { name: string; color: string | null }[]>();
  for (const t of db
    .prepare(
      `SELECT pt.person_id, t.name, t.color FROM person_tag pt JOIN tag t ON t.id = pt.tag_id JOIN person p ON p.id = pt.person_id
       WHERE pt.person_id IN (SELECT value FROM json_each(?))
         AND (t.account_id = p.home_account_id OR ${ofAccounts("t.account_id", "?")})
       ORDER BY t.name`,
    )
    .all(ids, JSON.stringify(who.memberships.map((m) => m.accountId))) as {
    person_id: string;
    name: string;
    color: string | null;
  }[]) {
    const list = tags.get(t.person_id) ?? [];
    if (!list.some((x) => x.name === t.name)) list.push({ name: t.name, color: t.color });
    tags.set(t.person_id, list);
  }

  // Owners of the personal accounts the cards live in count as sources even without a score.
  const owners = new Map(
    (
      db
        .prepare(
          `SELECT a.id AS account_id, m.user_id, u.name, u.email, u.image FROM account a
           JOIN account_member m ON m.account_id = a.id LEFT JOIN auth_user u ON u.id = m.user_id
           WHERE a.kind = 'personal' AND a.id IN (SELECT value FROM json_each(?))`,
        )
        .all(JSON.stringify([...new Set(homes.values())])) as {
        account_id: string;
        user_id: string;
        name: string | null;
        email: string | null;
        image: string | null;
      }[]
    ).map((r) => [r.account_id, r]),
  );

  return page.map((row) => {
    const members = groups.get(row.id)!;
    const rels = relationships.filter((r) => members.includes(r.person_id));
    const scores = rels.map((r) => r.score).filter((s): s is number => s !== null);
    const acts = activity.filter((a) => members.includes(a.person_id));
    const lastAt = acts.reduce<number | null>((max, a) => (max === null || a.last_at > max ? a.last_at : max), null);
    const job = jobs.get(row.id);
    const can = personCan(who, row, "full");
    const entry: PeopleListEntry = {
      id: row.id,
      displayName: row.display_name,
      imageUrl: row.image_url,
      primaryEmail: emails.get(row.id) ?? null,
      score: scores.length ? Math.max(...scores) : null,
      lastInteractionAt: lastAt === null ? null : new Date(lastAt),
      meetingsAll: acts.reduce((n, a) => n + a.total, 0),
      meetings90: acts.reduce((n, a) => n + a.recent, 0),
      tags: tags.get(row.id) ?? [],
      role: job?.title ?? null,
      company: job?.company ?? null,
      location: row.location,
      accessLevel: "full",
      canDelete: can.delete,
      can,
      sources: [],
    };
    if (scope.kind === "team") {
      const sources = new Map<string, PeopleListEntry["sources"][number]>();
      for (const r of rels) {
        if (!sources.has(r.user_id))
          sources.set(r.user_id, { userId: r.user_id, name: r.name, email: r.email, image: r.image });
      }
      for (const m of members) {
        const owner = owners.get(homes.get(m) ?? "");
        if (owner && scope.userIds.includes(owner.user_id) && !sources.has(owner.user_id)) {
          sources.set(owner.user_id, {
            userId: owner.user_id,
            name: owner.name,
            email: owner.email,
            image: owner.image,
          });
        }
      }
      entry.sources = [...sources.values()];
      entry.origin = members.some((m) => homes.get(m) === mine) ? "both" : "team";
    }
    return entry;
  });
}

/** Each requested id that is not among `allowed`, with why: someone else's card, or none the user sees. */
function refusals(
  ids: readonly string[],
  visible: readonly VisiblePerson[],
  allowed: readonly VisiblePerson[],
): Refused {
  const seen = new Set(visible.map((p) => p.id));
  const ok = new Set(allowed.map((p) => p.id));
  return [...new Set(ids)]
    .filter((id) => !ok.has(id))
    .map((id) => ({ id, reason: seen.has(id) ? ("not_owner" as const) : ("not_found" as const) }));
}

/** Only the user's own cards are shared; the others are answered as refused, with the reason. */
export function sharePeople(db: Db, who: Who, personIds: string[], targetAccountId: string) {
  teamOf(who, targetAccountId);
  const visible = visiblePeople(db, who, personIds);
  const own = visible.filter((p) => personCan(who, p, "full").share);
  db.transaction(() => sharePeopleInto(db, who, own, targetAccountId))();
  const refused = refusals(personIds, visible, own);
  return { shared: own.length, skipped: refused.length, refused };
}

/**
 * Moves the user's own cards to the trash, each with a suppression so that no sync brings it
 * back; cards of others stay untouched and are answered as refused.
 */
export function removePeople(db: Db, who: Who, personIds: string[]) {
  const mine = personalAccount(who);
  const visible = visiblePeople(db, who, personIds);
  const own = visible.filter((p) => personCan(who, p, "full").delete);
  const now = Date.now();
  const remove = db.prepare("UPDATE person SET deleted_at = ?, updated_at = ? WHERE id = ? AND deleted_at IS NULL");
  return db.transaction(() => {
    const removed = own.filter((p) => remove.run(now, now, p.id).changes === 1).map((p) => p.id);
    suppressPeople(db, who, mine, removed, now);
    return { deleted: removed.length, refused: refusals(personIds, visible, own) };
  })();
}

/** Links cards of the team as one person. */
export function linkPeople(db: Db, who: Who, personIds: string[], teamAccountId: string) {
  return linkInTeam(db, who, "person", personIds, teamAccountId);
}

/** Turns the user's own contact into a company that keeps the contact's address. */
export function makeCompany(db: Db, who: Who, personId: string) {
  const mine = personalAccount(who);
  const { person } = personAccess(db, who, personId, "change");
  if (!personCan(who, person, "full").delete) {
    throw refusal("person_delete_own_only");
  }
  const email = (
    db.prepare("SELECT email FROM person_email WHERE person_id = ? ORDER BY is_primary DESC LIMIT 1").get(personId) as
      { email: string } | undefined
  )?.email;
  const domain = email?.split("@")[1]?.toLowerCase() || null;
  const now = Date.now();
  return db.transaction(() => {
    let companyId = domain
      ? (
          db
            .prepare("SELECT id FROM company WHERE home_account_id = ? AND domain = ? AND deleted_at IS NULL")
            .get(mine, domain) as { id: string } | undefined
        )?.id
      : undefined;
    if (!companyId) {
      companyId = randomUUID();
      db.prepare(
        `INSERT INTO company (id, home_account_id, name, website, domain, origin, created_at)
         VALUES (?, ?, ?, ?, ?, 'manual', ?)`,
      ).run(companyId, mine, person.display_name, domain ? `https://${domain}` : null, domain, now);
    }
    if (email) {
      db.prepare("INSERT INTO company_email (id, company_id, email, created_at) VALUES (?, ?, ?, ?)").run(
        randomUUID(),
        companyId,
        email,
        now,
      );
    }
    db.prepare("UPDATE person SET deleted_at = ?, updated_at = ? WHERE id = ?").run(now, now, personId);
    return { companyLocalId: companyId };
  })();
}
