import { randomUUID } from "node:crypto";
import {
  createInvitation,
  createTeam,
  personalAccountOf,
  rpc,
  signUp,
  startTestServer,
  type TestServer,
} from "./support";

// One team and its history, for asking every procedure who may see and change what. Anna owns the
// records and the team "Nord"; Jonas is a member; Dora owned the team and was demoted; Lea owned
// it and left; Rolf was a member and was removed; Olga has a team of her own. Lea and Rolf added
// the team's contact by its address while they belonged.

export const ACTORS = [
  "owner",
  "colleague",
  "viaList",
  "private",
  "unshown",
  "otherTeam",
  "left",
  "removed",
  "demoted",
] as const;
export type Actor = (typeof ACTORS)[number];

export type User = Awaited<ReturnType<typeof signUp>>;
type UserName = "anna" | "jonas" | "dora" | "lea" | "rolf" | "olga";

/** A person card with one row of everything a procedure may name. */
export interface Card {
  id: string;
  email: string;
  /** The second address, not primary: removable and promotable. */
  emailRowId: string;
  phoneRowId: string;
  stationId: string;
  tagId: string;
  tagName: string;
}

/** A list with its view, stage and list-scoped attribute. */
export interface ListRecords {
  id: string;
  viewId: string;
  stageId: string;
  fieldId: string;
}

/** What one actor's calls name: the user and the records the actor is defined by. */
export interface Targets {
  token: string;
  /** The user's personal account. */
  home: string;
  person: Card;
  company: string;
  legal: string;
  list: ListRecords;
  /** The list column of an everywhere-attribute of Anna's account. */
  recordColumn: string;
  /** A Smart List: computed from its rule. */
  smartList: string;
  invitation: string;
}

export interface AccessWorld {
  server: TestServer;
  users: Record<UserName, User>;
  homes: Record<UserName, string>;
  team: string;
  cards: Record<"shared" | "viaList" | "private" | "duplicate", Card>;
  /** A card of Olga's, listed on Anna's shared list without the list showing it. */
  unshown: Card;
  companies: Record<"shared" | "private" | "spare", string>;
  legal: Record<"shared" | "private" | "spare", string>;
  lists: Record<"shared" | "private", ListRecords>;
  connections: { google: string; whatsapp: string; linkedin: string; whatsappIdentity: string };
  mergeCandidate: string;
  /** The trash entry of a card Anna deleted. */
  suppression: string;
  /** A LinkedIn task Anna's runner leased. */
  syncTask: string;
  invitations: Record<"anna" | "dora" | "lea", string>;
  targets: Record<Actor, Targets>;
}

const now = Date.now();

export async function buildAccessWorld(): Promise<AccessWorld> {
  const server = await startTestServer();
  const { db } = server;
  const users = {} as Record<UserName, User>;
  for (const [key, name] of [
    ["anna", "Anna Eigner"],
    ["jonas", "Jonas Kollege"],
    ["dora", "Dora Degradiert"],
    ["lea", "Lea Gegangen"],
    ["rolf", "Rolf Entfernt"],
    ["olga", "Olga Anderteam"],
  ] as const) {
    users[key] = await signUp(server, name);
  }
  const homes = Object.fromEntries(
    Object.entries(users).map(([k, u]) => [k, personalAccountOf(db, u.userId)]),
  ) as Record<UserName, string>;
  const team = createTeam(db, "Nord", users.anna.userId);
  createTeam(db, "Süd", users.olga.userId);
  const join = (user: User, role: "owner" | "member") =>
    db
      .prepare("INSERT INTO account_member (account_id, user_id, role, joined_at) VALUES (?, ?, ?, ?)")
      .run(team, user.userId, role, now + 1);
  join(users.jonas, "member");
  join(users.dora, "owner");
  join(users.lea, "owner");
  join(users.rolf, "member");

  const share = (kind: string, id: string, account: string, by = users.anna.userId) =>
    db
      .prepare(
        "INSERT INTO record_share (subject_type, subject_id, account_id, shared_by, shared_at) VALUES (?, ?, ?, ?, ?)",
      )
      .run(kind, id, account, by, now);

  const tagIds = new Map<string, string>();
  const tagOf = (account: string, name: string) => {
    const key = `${account}/${name}`;
    if (!tagIds.has(key)) {
      const id = randomUUID();
      db.prepare("INSERT INTO tag (id, account_id, name, color) VALUES (?, ?, ?, 'blue')").run(id, account, name);
      tagIds.set(key, id);
    }
    return tagIds.get(key)!;
  };
  const card = (name: string, slug: string, home = homes.anna, by = users.anna.userId): Card => {
    const id = randomUUID();
    db.prepare(
      `INSERT INTO person (id, home_account_id, display_name, location, birthday, met_note, introduced_by, linkedin_url,
         origin, created_at, updated_at) VALUES (?, ?, ?, 'Hamburg', '1980-04-02', ?, 'Bernd Brücke', ?, 'manual', ?, ?)`,
    ).run(id, home, name, `Kennengelernt: ${name}`, `https://www.linkedin.com/in/${slug}`, now, now);
    const email = `${slug}@beispiel.example`;
    db.prepare("INSERT INTO person_email (id, person_id, email, is_primary) VALUES (?, ?, ?, 1)").run(
      randomUUID(),
      id,
      email,
    );
    const emailRowId = randomUUID();
    db.prepare("INSERT INTO person_email (id, person_id, email, is_primary) VALUES (?, ?, ?, 0)").run(
      emailRowId,
      id,
      `${slug}.privat@beispiel.example`,
    );
    const phoneRowId = randomUUID();
    db.prepare("INSERT INTO person_phone (id, person_id, phone, type) VALUES (?, ?, '+49 40 1234567', NULL)").run(
      phoneRowId,
      id,
    );
    const stationId = randomUUID();
    db.prepare(
      `INSERT INTO employment (id, person_id, company_name, title, is_current, manual)
       VALUES (?, ?, 'Werft AG', 'Leitung', 1, 1)`,
    ).run(stationId, id);
    const tagName = `Kreis ${slug}`;
    const tagId = tagOf(home, tagName);
    db.prepare("INSERT INTO person_tag (person_id, tag_id) VALUES (?, ?)").run(id, tagId);
    db.prepare("INSERT INTO relationship (person_id, user_id, score) VALUES (?, ?, 70)").run(id, by);
    db.prepare(
      "INSERT INTO interaction (id, person_id, user_id, kind, direction, subject, occurred_at) VALUES (?, ?, ?, 'email', 'outbound', ?, ?)",
    ).run(randomUUID(), id, by, `Vertraulich: Angebot an ${name}`, now - 86_400_000);
    return { id, email, emailRowId, phoneRowId, stationId, tagId, tagName };
  };

  const cards = {
    shared: card("Sina Geteilt", "sina-geteilt"),
    viaList: card("Lars Liste", "lars-liste"),
    private: card("Paula Privat", "paula-privat"),
    duplicate: card("Sina G.", "sina-doppelt"),
  };
  share("person", cards.shared.id, team);
  share("person", cards.duplicate.id, team);
  const unshown = card("Otto Olga", "otto-olga", homes.olga, users.olga.userId);

  const company = (name: string, domain: string, home = homes.anna) => {
    const id = randomUUID();
    db.prepare(
      "INSERT INTO company (id, home_account_id, name, domain, website, origin, created_at) VALUES (?, ?, ?, ?, ?, 'manual', ?)",
    ).run(id, home, name, domain, `https://${domain}`, now);
    return id;
  };
  const legalOrg = (name: string) => {
    const id = randomUUID();
    db.prepare(
      `INSERT INTO legal_organisation (id, home_account_id, name, legal_name, legal_form, record_status, created_at)
       VALUES (?, ?, ?, ?, 'GmbH', 'provisional', ?)`,
    ).run(id, homes.anna, name, `${name} GmbH`, now);
    return id;
  };
  const legal = {
    shared: legalOrg("Kai Holding"),
    private: legalOrg("Pia Beteiligungen"),
    spare: legalOrg("Kai Holding Zwei"),
  };
  share("legal_organisation", legal.shared, team);
  share("legal_organisation", legal.spare, team);
  const companies = {
    shared: company("Kai Werft", "kai-werft.example"),
    private: company("Pia Kontor", "pia-kontor.example"),
    spare: company("Kai Werft Nord", "kai-werft-nord.example"),
  };
  share("company", companies.shared, team);
  share("company", companies.spare, team);
  db.prepare(
    "INSERT INTO company_email (id, company_id, email, created_at) VALUES (?, ?, 'info@kai-werft.example', ?)",
  ).run(randomUUID(), companies.shared, now);
  db.prepare(
    "INSERT INTO company_email (id, company_id, email, created_at) VALUES (?, ?, 'info@pia-kontor.example', ?)",
  ).run(randomUUID(), companies.private, now);
  db.prepare("UPDATE company SET legal_org_id = ? WHERE id = ?").run(legal.shared, companies.shared);
  db.prepare("UPDATE company SET legal_org_id = ? WHERE id = ?").run(legal.private, companies.private);
  db.prepare("UPDATE employment SET company_id = ? WHERE person_id = ?").run(companies.shared, cards.shared.id);

  const as = async (user: UserName, procedure: string, input: unknown) => {
    const res = await rpc(server, procedure.replace(".", "/"), { json: input }, { token: users[user].token });
    if (res.status !== 200) throw new Error(`fixture: ${procedure} ${res.status} ${JSON.stringify(res.body)}`);
    return res.body.json;
  };
  const list = async (name: string, members: string[]): Promise<ListRecords> => {
    const { id } = await as("anna", "lists.create", { name, subjectType: "person" });
    db.prepare("INSERT INTO list_member (list_id, subject_id, added_at) VALUES (?, ?, ?)").run(id, members[0], now);
    for (const m of members.slice(1)) {
      db.prepare("INSERT INTO list_member (list_id, subject_id, added_at) VALUES (?, ?, ?)").run(id, m, now);
    }
    const view = await as("anna", "views.create", {
      listId: id,
      name: "Pipeline",
      defaultLayout: "board",
      layoutConfig: {
        table: { columns: ["name"], groupBy: null },
        board: { title: "name", subtitle: null, badges: [], footer: null, groupBy: "stage", sumField: null },
      },
    });
    // Shown to the team, so that colleagues see a view they do not own.
    await as("anna", "views.update", { id: view.id, teamVisible: true });
    await as("anna", "lists.createStage", { listId: id, name: "Erstgespräch" });
    const stageId = (db.prepare("SELECT id FROM list_stage WHERE list_id = ?").get(id) as { id: string }).id;
    const field = await as("anna", "customFields.create", {
      subjectType: "person",
      scope: "list",
      listId: id,
      key: "ticket",
      label: "Ticket",
      dataType: "number",
    });
    await as("anna", "customFields.setValue", { fieldId: field.id, subjectId: members[0], listId: id, value: 5 });
    return { id, viewId: view.id, stageId, fieldId: field.id };
  };
  const lists = {
    shared: await list("Investoren Seed-Runde", [cards.viaList.id, cards.shared.id]),
    private: await list("Privat", [cards.private.id]),
  };
  await as("anna", "lists.share", { id: lists.shared.id, targetAccountId: team });
  // A member of the list that the list does not show: Olga's card, not visible in Anna's account.
  db.prepare("INSERT INTO list_member (list_id, subject_id, added_at) VALUES (?, ?, ?)").run(
    lists.shared.id,
    unshown.id,
    now,
  );
  const smart = (
    await as("anna", "lists.create", {
      name: "Hamburg Netzwerk",
      subjectType: "person",
      rule: { op: "and", children: [{ field: "tag", op: "in", value: ["Kreis lars-liste"] }] },
    })
  ).id as string;
  await as("anna", "lists.share", { id: smart, targetAccountId: team });

  // An everywhere-attribute of Anna's account, with a value on the card the team sees only through the list.
  const recordField = await as("anna", "customFields.create", {
    subjectType: "person",
    scope: "record",
    key: "herkunft",
    label: "Herkunft",
    dataType: "text",
  });
  await as("anna", "customFields.setValue", {
    fieldId: recordField.id,
    subjectId: cards.viaList.id,
    value: "Messe Nord",
  });

  const whatsapp = (await as("anna", "whatsapp.createLive", { onlyKnownContacts: false, storeMessageText: true }))
    .connectedAccountId as string;
  const linkedinLive = await as("anna", "linkedin.createLive", {
    contactInfoOptIn: true,
    dayStartHour: 8,
    dayEndHour: 20,
  });
  const googleConnection = (user: UserName) => {
    const id = randomUUID();
    db.prepare(
      `INSERT INTO connected_account (id, user_id, provider, email, purpose, team_visible, target_account_id,
         auto_share_contacts, scopes_json, status, connected_at)
       VALUES (?, ?, 'google', ?, 'work', 1, ?, 1, '["contacts"]', 'active', ?)`,
    ).run(id, users[user].userId, users[user].email, team, now);
    return id;
  };
  const whatsappIdentity = randomUUID();
  db.prepare(
    `INSERT INTO whatsapp_identity (id, connected_account_id, jid, phone_e164, display_name, created_at, updated_at)
     VALUES (?, ?, '4917612345678@s.whatsapp.net', '+4917612345678', 'Unbekannt', ?, ?)`,
  ).run(whatsappIdentity, whatsapp, now, now);
  const connections = {
    google: googleConnection("anna"),
    whatsapp,
    linkedin: linkedinLive.connectedAccountId as string,
    whatsappIdentity,
  };

  const mergeCandidate = randomUUID();
  db.prepare(
    `INSERT INTO merge_candidate (id, account_id, person_a_id, person_b_id, score, reason)
     VALUES (?, ?, ?, ?, 0.9, 'Gleicher Name')`,
  ).run(mergeCandidate, homes.anna, cards.shared.id, cards.duplicate.id);
  const gone = card("Tom Tonne", "tom-tonne");
  await as("anna", "people.remove", { personIds: [gone.id] });
  const suppression = (
    db.prepare("SELECT id FROM person_suppression WHERE person_id = ?").get(gone.id) as { id: string }
  ).id;
  const syncTask = randomUUID();
  db.prepare(
    `INSERT INTO sync_task (id, connected_account_id, kind, payload_json, status, dedupe_key, lease_owner,
       lease_expires_at, not_before, created_at, updated_at)
     VALUES (?, ?, 'enrich_profile', '{}', 'leased', ?, 'fixture', ?, ?, ?, ?)`,
  ).run(syncTask, linkedinLive.connectedAccountId, `fixture:${syncTask}`, now + 600_000, now, now, now);
  // Everyone else runs LinkedIn too, so that enriching a card asks who may, not who is connected.
  for (const user of ["jonas", "dora", "lea", "rolf", "olga"] as const) {
    await as(user, "linkedin.createLive", { contactInfoOptIn: false, dayStartHour: 8, dayEndHour: 20 });
  }

  const invitations = {
    anna: createInvitation(db, team, users.anna.userId),
    dora: createInvitation(db, team, users.dora.userId),
    lea: createInvitation(db, team, users.lea.userId),
  };

  // The history: Lea and Rolf add the team's contact by its address, then Lea leaves, Rolf is
  // removed and Dora loses the owner role.
  await as("lea", "people.create", { displayName: "Sina Geteilt", email: cards.shared.email });
  await as("rolf", "people.create", { displayName: "Sina Geteilt", email: cards.shared.email });
  await as("lea", "team.leave", { accountId: team });
  db.prepare("DELETE FROM account_member WHERE account_id = ? AND user_id = ?").run(team, users.rolf.userId);
  db.prepare("UPDATE account_member SET role = 'member' WHERE account_id = ? AND user_id = ?").run(
    team,
    users.dora.userId,
  );

  const base = (user: UserName, person: Card): Targets => ({
    token: users[user].token,
    home: homes[user],
    person,
    company: companies.shared,
    legal: legal.shared,
    list: lists.shared,
    recordColumn: `custom.${recordField.id}`,
    smartList: smart,
    invitation: invitations.anna,
  });
  const targets: Record<Actor, Targets> = {
    owner: base("anna", cards.shared),
    colleague: base("jonas", cards.shared),
    viaList: base("jonas", cards.viaList),
    private: {
      ...base("jonas", cards.private),
      company: companies.private,
      legal: legal.private,
      list: lists.private,
      smartList: lists.private.id,
    },
    unshown: {
      ...base("jonas", unshown),
      company: companies.private,
      legal: legal.private,
      list: lists.private,
      smartList: lists.private.id,
    },
    otherTeam: { ...base("olga", cards.shared), invitation: invitations.dora },
    left: { ...base("lea", cards.shared), invitation: invitations.lea },
    removed: { ...base("rolf", cards.shared), invitation: invitations.lea },
    demoted: base("dora", cards.shared),
  };

  return {
    server,
    users,
    homes,
    team,
    cards,
    unshown,
    companies,
    legal,
    lists,
    connections,
    mergeCandidate,
    suppression,
    syncTask,
    invitations,
    targets,
  };
}
