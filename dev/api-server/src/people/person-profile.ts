import type { PersonProfile, PersonSource, PersonStation, RecordField } from "@pylo/contract";
import type { Db } from "../db/db";
import {
  inAccounts,
  ofAccounts,
  interactionContent,
  listShowsSql,
  listsShowing,
  personAccess,
  personalAccount,
  reachableListSql,
  personAudience,
  personProfileCan,
  sharersOf,
  userAccountsJson,
  visibleCompanyIds,
  type Who,
} from "../access";
import { customFieldRows, type CustomFieldRow } from "../lists/rules";

// The person record of the profile page: everything it and its cards show, in one read.

const DAY = 86_400_000;
const RECENT_INTERACTIONS = 10;
const CONNECTIONS = 10;

/**
 * The users whose relationship and activity count on the profile: the user and the members of
 * every team of theirs that sees the card.
 */
export function countingUsers(db: Db, who: Who, personId: string): string[] {
  const rows = db
    .prepare(
      `SELECT DISTINCT m.user_id FROM account_member m JOIN account a ON a.id = m.account_id
       WHERE a.kind = 'team' AND a.id IN (SELECT value FROM json_each(@mine))
         AND a.id IN (SELECT account_id FROM (${personAudience("@id")}))`,
    )
    .all({ id: personId, mine: userAccountsJson(who) }) as { user_id: string }[];
  return [...new Set([who.userId, ...rows.map((r) => r.user_id)])];
}

interface StationRow {
  id: string;
  name: string | null;
  company_id: string | null;
  title: string | null;
  description: string | null;
  started_on: string | null;
  ended_on: string | null;
  is_current: number;
  manual: number;
}

/** The person's stations; a station links its company only for a reader who may open that company. */
function stations(db: Db, who: Who, personId: string): PersonStation[] {
  const rows = db
    .prepare(
      `SELECT e.id, coalesce(c.name, e.company_name) AS name, c.id AS company_id, e.title, e.description,
         e.started_on, e.ended_on, e.is_current, e.manual
       FROM employment e LEFT JOIN company c ON c.id = e.company_id AND c.deleted_at IS NULL
       WHERE e.person_id = ? ORDER BY e.is_current DESC, e.started_on DESC`,
    )
    .all(personId) as StationRow[];
  const linked = rows.flatMap((r) => (r.company_id ? [r.company_id] : []));
  const visible = new Set(visibleCompanyIds(db, who, linked));
  return rows.map((r) => ({
    id: r.id,
    name: r.name ?? "",
    companyLocalId: r.company_id !== null && visible.has(r.company_id) ? r.company_id : null,
    role: r.title,
    description: r.description,
    since: r.started_on,
    until: r.ended_on,
    current: r.is_current === 1,
    manual: r.manual === 1,
  }));
}

interface UserRow {
  id: string;
  name: string | null;
  email: string | null;
}

/** Who holds the card: the owner of its home, whoever shared it, and (restricted) the lists' owners. */
function sources(db: Db, who: Who, personId: string, origin: string, level: "full" | "restricted"): PersonSource[] {
  const home = db
    .prepare(
      `SELECT u.id, u.name, u.email FROM person p JOIN account a ON a.id = p.home_account_id
       JOIN account_member m ON m.account_id = a.id JOIN auth_user u ON u.id = m.user_id
       WHERE p.id = ? AND a.kind = 'personal'`,
    )
    .all(personId) as UserRow[];
  const user = db.prepare("SELECT id, name, email FROM auth_user WHERE id = ?");
  const users = (ids: string[]) => ids.map((u) => user.get(u) as UserRow | undefined).filter((u) => u !== undefined);
  const shared = users(sharersOf(db, who, personId));
  const lists =
    level === "restricted" ? users([...new Set(listsShowing(db, who, personId).map((l) => l.ownerUserId))]) : [];
  const as = (kind: PersonSource["kind"]) => (u: UserRow) => ({ kind, userId: u.id, name: u.name, email: u.email });
  return [
    ...home.map(as(origin === "manual" ? "created" : "account")),
    ...shared.map(as("shared")),
    ...lists.map(as("list")),
  ];
}

/** An attribute value as the profile shows it. */
export function displayValue(row: CustomFieldRow, value: unknown): string | null {
  if (value === null || value === undefined) return null;
  const options = JSON.parse(row.options_json) as { id: string; label: string }[];
  const label = (id: unknown) => options.find((o) => o.id === id)?.label ?? String(id);
  switch (row.data_type) {
    case "select":
    case "status":
      return label(value);
    case "multi_select":
      return (JSON.parse(String(value)) as string[]).map(label).join(", ");
    default:
      // Numbers stay in the form an edit reads back.
      return String(value);
  }
}

function recordFields(db: Db, who: Who, personId: string): RecordField[] {
  const fields = customFieldRows(db, "person", personalAccount(who)).filter(
    (f) => f.scope === "record" && f.archived_at === null,
  );
  if (fields.length === 0) return [];
  const values = new Map(
    (
      db
        .prepare(
          `SELECT field_id, value FROM custom_field_value
           WHERE subject_id = ? AND list_id = '' AND field_id IN (SELECT value FROM json_each(?))`,
        )
        .all(personId, JSON.stringify(fields.map((f) => f.id))) as { field_id: string; value: unknown }[]
    ).map((v) => [v.field_id, v.value]),
  );
  return fields.map((f) => ({
    id: f.id,
    label: f.label,
    display: displayValue(f, values.get(f.id)),
    dataType: f.data_type,
    options: (JSON.parse(f.options_json) as { id: string; label: string; archivedAt?: number | null }[])
      .filter((o) => !o.archivedAt)
      .map((o) => ({ id: o.id, label: o.label })),
  }));
}

/** Other people the counting users met at the very same meeting as this person. */
function connections(db: Db, who: Who, personId: string, users: string[]): PersonProfile["connections"] {
  // Count first, then check sight of the few people found, not of every shared meeting.
  return (
    db
      .prepare(
        `WITH shared AS (
           SELECT o.person_id, count(*) AS n FROM interaction i
           JOIN interaction o ON o.user_id = i.user_id AND o.occurred_at = i.occurred_at
             AND o.kind = 'meeting' AND o.person_id <> i.person_id
           WHERE i.person_id = @id AND i.kind = 'meeting' AND i.user_id IN (SELECT value FROM json_each(@users))
           GROUP BY o.person_id)
         SELECT p.id, p.display_name AS name, s.n AS shared FROM shared s
         JOIN person p ON p.id = s.person_id AND p.deleted_at IS NULL
         WHERE ${inAccounts("p", "person")}
         ORDER BY s.n DESC, p.name_key LIMIT @limit`,
      )
      .all({ id: personId, users: JSON.stringify(users), accounts: userAccountsJson(who), limit: CONNECTIONS }) as {
      id: string;
      name: string;
      shared: number;
    }[]
  ).map((r) => ({ id: r.id, name: r.name, sharedMeetings: r.shared }));
}

/** Entries, exits and stage moves in the lists the user can read that show the person, newest first. */
function timelineEvents(db: Db, who: Who, personId: string): PersonProfile["timelineEvents"] {
  return (
    db
      .prepare(
        `SELECT ev.kind, ev.occurred_at, ev.from_stage, ev.to_stage, l.name AS list_name
         FROM list_entry_event ev JOIN list l ON l.id = ev.list_id AND l.deleted_at IS NULL
         JOIN person p ON p.id = ev.subject_id
         WHERE ev.subject_id = @id AND ${reachableListSql("l")} AND ${listShowsSql("person", "p", "l.home_account_id")}
         ORDER BY ev.occurred_at DESC`,
      )
      .all({ id: personId, accounts: userAccountsJson(who) }) as {
      kind: string;
      occurred_at: number;
      from_stage: string | null;
      to_stage: string | null;
      list_name: string;
    }[]
  ).map((r) => ({
    kind: r.kind,
    occurredAt: new Date(r.occurred_at),
    from: r.from_stage,
    to: r.to_stage,
    listName: r.list_name,
  }));
}

interface PersonRow {
  display_name: string;
  image_url: string | null;
  location: string | null;
  role: string | null;
  birthday: string | null;
  met_note: string | null;
  introduced_by: string | null;
  linkedin_url: string | null;
  origin: string;
}

const noContactDetails = {
  primaryEmail: null,
  emails: [],
  phones: [],
  birthday: null,
  metNote: null,
  introducedBy: null,
  linkedinUrl: null,
};

export function getPerson(db: Db, who: Who, id: string): PersonProfile {
  const access = personAccess(db, who, id, "read");
  const full = access.level === "full";
  const row = db
    .prepare(
      `SELECT display_name, image_url, location, role, birthday, met_note, introduced_by, linkedin_url, origin
       FROM person WHERE id = ?`,
    )
    .get(id) as PersonRow;
  // A card's tags travel with it; beyond those the user sees the tags of their own accounts.
  const tags = db
    .prepare(
      `SELECT t.id, t.name, t.color FROM person_tag pt JOIN tag t ON t.id = pt.tag_id JOIN person p ON p.id = pt.person_id
       WHERE pt.person_id = @id
         AND (t.account_id = p.home_account_id OR ${ofAccounts("t.account_id")})
       ORDER BY t.name`,
    )
    .all({ id, accounts: userAccountsJson(who) }) as { id: string; name: string; color: string }[];

  const users = countingUsers(db, who, id);
  const usersJson = JSON.stringify(users);
  const score = db
    .prepare(
      `SELECT max(score) AS score FROM relationship WHERE person_id = ? AND user_id IN (SELECT value FROM json_each(?))`,
    )
    .get(id, usersJson) as { score: number | null };
  const activity = db
    .prepare(
      `SELECT count(*) AS total, coalesce(sum(occurred_at >= ?), 0) AS recent FROM interaction
       WHERE person_id = ? AND user_id IN (SELECT value FROM json_each(?))`,
    )
    .get(Date.now() - 90 * DAY, id, usersJson) as { total: number; recent: number };
  const recent = full
    ? (
        db
          .prepare(
            `SELECT id, user_id, kind, subject, occurred_at FROM interaction
             WHERE person_id = ? AND user_id IN (SELECT value FROM json_each(?))
             ORDER BY occurred_at DESC LIMIT ?`,
          )
          .all(id, usersJson, RECENT_INTERACTIONS) as {
          id: string;
          user_id: string;
          kind: string;
          subject: string | null;
          occurred_at: number;
        }[]
      ).map((r) => ({
        id: r.id,
        kind: r.kind,
        subject: interactionContent(who, r.user_id, r.subject),
        occurredAt: new Date(r.occurred_at),
      }))
    : [];
  const events = timelineEvents(db, who, id);
  const companies = stations(db, who, id);
  const role = row.role ?? companies.find((s) => s.current && s.role)?.role ?? null;

  return {
    id,
    displayName: row.display_name,
    imageUrl: row.image_url,
    ...(full ? contactDetails(db, id, row) : noContactDetails),
    meetingsAll: activity.total,
    meetings90: activity.recent,
    score: score.score,
    tags,
    facts:
      role === null && row.location === null && companies.length === 0
        ? null
        : { role, location: row.location, companies },
    sources: sources(db, who, id, row.origin, access.level),
    accessLevel: access.level,
    can: personProfileCan(who, access),
    // Notes and files have no store yet.
    counts: { timeline: recent.length + events.length, notes: 0, files: 0 },
    // The user's own attributes: they can be set only on cards the user sees whole.
    recordFields: full ? recordFields(db, who, id) : [],
    recentInteractions: recent,
    connections: full ? connections(db, who, id, users) : [],
    timelineEvents: events,
  };
}

/** The card's addresses, numbers and the owner's notes on it: shown only to those who see the card whole. */
function contactDetails(db: Db, id: string, row: PersonRow) {
  const emails = db
    .prepare("SELECT id, email, is_primary FROM person_email WHERE person_id = ? ORDER BY is_primary DESC, rowid")
    .all(id) as { id: string; email: string; is_primary: number }[];
  const phones = db.prepare("SELECT id, phone, type FROM person_phone WHERE person_id = ? ORDER BY rowid").all(id) as {
    id: string;
    phone: string;
    type: string | null;
  }[];
  return {
    primaryEmail: emails.find((e) => e.is_primary === 1)?.email ?? null,
    emails: emails.map((e) => ({ id: e.id, email: e.email, isPrimary: e.is_primary === 1 })),
    phones,
    birthday: row.birthday,
    metNote: row.met_note,
    introducedBy: row.introduced_by,
    linkedinUrl: row.linkedin_url,
  };
}
