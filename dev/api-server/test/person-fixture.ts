import { randomUUID } from "node:crypto";
import { expect } from "vitest";
import { createTeam, personalAccountOf, rpc, signUp, startTestServer, type TestServer } from "./support";

// A small world for the person profile: "owner" keeps cards at home, "colleague" shares a team
// with them, "stranger" shares nothing.

export type User = Awaited<ReturnType<typeof signUp>>;

export interface ProfileWorld {
  server: TestServer;
  users: Record<"owner" | "colleague" | "stranger", User>;
  homes: Record<"owner" | "colleague" | "stranger", string>;
  teamId: string;
}

export async function startProfileWorld(): Promise<ProfileWorld> {
  const server = await startTestServer();
  const users = {
    owner: await signUp(server, "Olga Owner"),
    colleague: await signUp(server, "Carl Colleague"),
    stranger: await signUp(server, "Stella Stranger"),
  };
  const homes = {
    owner: personalAccountOf(server.db, users.owner.userId),
    colleague: personalAccountOf(server.db, users.colleague.userId),
    stranger: personalAccountOf(server.db, users.stranger.userId),
  };
  const teamId = createTeam(server.db, "Profilteam", users.owner.userId);
  server.db
    .prepare("INSERT INTO account_member (account_id, user_id, role, joined_at) VALUES (?, ?, 'member', ?)")
    .run(teamId, users.colleague.userId, Date.now());
  return { server, users, homes, teamId };
}

export interface CardSpec {
  name: string;
  home: string;
  origin?: string;
  emails?: string[];
  phones?: string[];
  sharedInto?: { account: string; by: string }[];
}

/** A card with its addresses (the first one primary) and phones. */
export function card(world: ProfileWorld, spec: CardSpec): string {
  const { db } = world.server;
  const id = randomUUID();
  const now = Date.now();
  db.prepare(
    "INSERT INTO person (id, home_account_id, display_name, origin, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)",
  ).run(id, spec.home, spec.name, spec.origin ?? "manual", now, now);
  spec.emails?.forEach((email, i) =>
    db
      .prepare("INSERT INTO person_email (id, person_id, email, is_primary) VALUES (?, ?, ?, ?)")
      .run(randomUUID(), id, email, i === 0 ? 1 : 0),
  );
  for (const phone of spec.phones ?? []) {
    db.prepare("INSERT INTO person_phone (id, person_id, phone, type) VALUES (?, ?, ?, NULL)").run(
      randomUUID(),
      id,
      phone,
    );
  }
  for (const share of spec.sharedInto ?? []) {
    db.prepare(
      "INSERT INTO record_share (subject_type, subject_id, account_id, shared_by, shared_at) VALUES ('person', ?, ?, ?, ?)",
    ).run(id, share.account, share.by, now);
  }
  return id;
}

export function company(world: ProfileWorld, home: string, name: string, domain: string | null, emails: string[] = []) {
  const { db } = world.server;
  const id = randomUUID();
  db.prepare(
    "INSERT INTO company (id, home_account_id, name, domain, origin, created_at) VALUES (?, ?, ?, ?, 'manual', ?)",
  ).run(id, home, name, domain, Date.now());
  for (const email of emails) {
    db.prepare("INSERT INTO company_email (id, company_id, email, created_at) VALUES (?, ?, ?, ?)").run(
      randomUUID(),
      id,
      email,
      Date.now(),
    );
  }
  return id;
}

/** A list of the owner's with these members (at home in `home`, else their own account), shared into an account when asked. */
export function list(world: ProfileWorld, name: string, members: string[], sharedInto?: string, home?: string): string {
  const { db } = world.server;
  const id = randomUUID();
  const now = Date.now();
  db.prepare(
    `INSERT INTO list (id, home_account_id, owner_user_id, name, subject_type, kind, created_at, updated_at)
     VALUES (?, ?, ?, ?, 'person', 'static', ?, ?)`,
  ).run(id, home ?? world.homes.owner, world.users.owner.userId, name, now, now);
  for (const member of members) {
    db.prepare("INSERT INTO list_member (list_id, subject_id, added_at) VALUES (?, ?, ?)").run(id, member, now);
  }
  if (sharedInto) {
    db.prepare(
      "INSERT INTO record_share (subject_type, subject_id, account_id, shared_by, shared_at) VALUES ('list', ?, ?, ?, ?)",
    ).run(id, sharedInto, world.users.owner.userId, now);
  }
  return id;
}

export function call(world: ProfileWorld, who: keyof ProfileWorld["users"], procedure: string, input: unknown) {
  return rpc(world.server, procedure, { json: input }, { token: world.users[who].token });
}

export async function ok(world: ProfileWorld, who: keyof ProfileWorld["users"], procedure: string, input: unknown) {
  const res = await call(world, who, procedure, input);
  expect(res.status, `${procedure} ${JSON.stringify(res.body)}`).toBe(200);
  return res.body.json;
}
