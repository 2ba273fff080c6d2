import path from "node:path";
import { randomUUID } from "node:crypto";
import { ORPCError } from "@orpc/server";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createReads, type Reads } from "../src/reads/read-pool";
import { personalAccountOf, signUp, startTestServer, type TestServer } from "./support";

// The reader threads against a real database file, next to the server's own connection.

let server: TestServer;
let reads: Reads;
let scope: { accountId: string; kind: "mein"; userIds: string[] };
let owner: { userId: string; memberships: [] };

beforeAll(async () => {
  server = await startTestServer();
  reads = createReads(server.db, path.join(server.dir, "pylo.sqlite"), 1);
  const user = await signUp(server);
  scope = { accountId: personalAccountOf(server.db, user.userId), kind: "mein", userIds: [user.userId] };
  owner = { userId: user.userId, memberships: [] };
});
afterAll(async () => {
  await reads.close();
  await server.stop();
});

const ALL = { networkChannel: "all", scope: "mein" } as const;

const addPerson = (name: string) =>
  server.db
    .prepare("INSERT INTO person (id, home_account_id, display_name, created_at, updated_at) VALUES (?, ?, ?, 0, 0)")
    .run(randomUUID(), scope.accountId, name);

describe("reader threads", () => {
  it("see what the server wrote a moment ago", async () => {
    for (const name of ["Erste", "Zweite"]) {
      const before = await reads.run("countPeople", owner, scope, ALL);
      addPerson(name);
      expect(await reads.run("countPeople", owner, scope, ALL)).toBe(before + 1);
    }
  });

  it("hand refusals and faults back as the server would raise them", async () => {
    const input = { ...ALL, sort: "name", limit: 10, offset: 0 } as const;
    const stranger = { userId: randomUUID(), memberships: [] };
    const refused = await reads.run("listPeople", stranger, scope, input).catch((e: unknown) => e);
    expect(refused).toBeInstanceOf(ORPCError);
    expect(refused).toMatchObject({ code: "FORBIDDEN", status: 403, message: "Kein eigenes Konto gefunden." });

    const fault = await reads
      .run("listPeople", stranger, scope, { ...input, sort: "unbekannt" as "name" })
      .catch((e: unknown) => e);
    expect(fault).toBeInstanceOf(Error);
    expect(fault).not.toBeInstanceOf(ORPCError);
    // The thread lives on for the next read.
    expect(await reads.run("countPeople", owner, scope, ALL)).toBe(2);
  });
});
