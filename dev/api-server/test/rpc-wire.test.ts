import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createORPCClient } from "@orpc/client";
import { RPCLink } from "@orpc/client/fetch";
import type { RouterClient } from "@orpc/server";
import type { Router } from "../src/router";
import { randomUUID } from "node:crypto";
import { createInvitation, createTeam, rpc, signUp, startTestServer, type Rpc, type TestServer } from "./support";

let server: TestServer;
let token: string;
let userId: string;

beforeAll(async () => {
  server = await startTestServer();
  ({ token, userId } = await signUp(server, "Clara Wolf"));
});
afterAll(() => server.stop());

describe("RPC wire form", () => {
  it("answers an input of {} and a call without input", async () => {
    const withInput = await rpc(server, "people/total", { json: {} }, { token });
    expect(withInput).toMatchObject({ status: 200, body: { json: { count: 0 } } });
    const withoutInput = await rpc(server, "team/myAccounts", {}, { token });
    expect(withoutInput.status).toBe(200);
    expect(withoutInput.body.json).toEqual([
      { accountId: expect.any(String), name: "Clara Wolf", kind: "personal", active: false },
    ]);
  });

  it("notes dates in the reply's meta so the client can revive them", async () => {
    const personal = (await rpc(server, "team/myAccounts", {}, { token })).body.json[0].accountId;
    const now = Date.now();
    server.db
      .prepare(
        `INSERT INTO list (id, home_account_id, owner_user_id, name, subject_type, kind, created_at, updated_at)
         VALUES ('6f1c2a4e-0000-4000-8000-000000000001', ?, ?, 'Messe', 'person', 'static', ?, ?)`,
      )
      .run(personal, userId, now, now);
    const res = await rpc(server, "lists/list", { json: { filter: "all" } }, { token });
    expect(res.status).toBe(200);
    expect(res.body.json[0].updatedAt).toBe(new Date(now).toISOString());
    expect(res.body.meta).toEqual([[1, 0, "updatedAt"]]);

    // The typed client of the web side decodes the same reply into a date value.
    const client: RouterClient<Router> = createORPCClient(
      new RPCLink({ url: `${server.url}/api/v1/rpc`, headers: { authorization: `Bearer ${token}` } }),
    );
    const lists = await client.lists.list({ filter: "all" });
    expect(lists[0]!.updatedAt).toBeInstanceOf(Date);
    expect(lists[0]!.updatedAt.getTime()).toBe(now);
  });

  it("applies meta notes of the request before validating", async () => {
    // An undefined list element travels as null with note 3; a tag must be text, so it fails
    // as a validation error of that element, not as a malformed body.
    const res = await rpc(server, "people/total", { json: { tags: [null] }, meta: [[3, "tags", 0]] }, { token });
    expect(res.status).toBe(400);
    expect(res.body.json.code).toBe("BAD_REQUEST");
    expect(res.body.json.data.issues[0].path).toEqual(["tags", 0]);
  });

  it.each([
    ["no session", "team/myAccounts", { json: {} }, {}, 401, "UNAUTHORIZED"],
    [
      "a session token that is not one",
      "team/myAccounts",
      { json: {} },
      { token: "forged.token" },
      401,
      "UNAUTHORIZED",
    ],
    ["an input outside the contract", "people/total", { json: { scoreMin: 50.5 } }, "auth", 400, "BAD_REQUEST"],
    ["an unknown procedure", "people/nothing", { json: {} }, "auth", 404, "NOT_FOUND"],
    ["a body that is not JSON", "people/total", "{json:", "auth", 400, "BAD_REQUEST"],
  ] as const)("answers %s with the error object", async (_name, path, body, auth, status, code) => {
    const init = auth === "auth" ? { token } : auth;
    const res = await rpc(server, path, body, init);
    expect(res.status).toBe(status);
    const error = res.body.json;
    expect(error).toMatchObject({ defined: false, code, status, message: expect.any(String) });
    expect(Object.keys(error).every((k) => ["defined", "code", "status", "message", "data"].includes(k))).toBe(true);
  });

  it("refuses GET on a procedure", async () => {
    const res = await fetch(`${server.url}/api/v1/rpc/team/myAccounts`, {
      headers: { authorization: `Bearer ${token}` },
    });
    expect(res.status).toBe(405);
    expect((await res.json()).json.code).toBe("METHOD_NOT_SUPPORTED");
  });
});

describe("refusals", () => {
  // A client says a refusal in its user's language from the reason and values in the data; the
  // German text stays for clients that do not know the reason yet.
  it.each<[string, () => Promise<Rpc>, number, string, Record<string, unknown>, string]>([
    ["no session", () => rpc(server, "team/myAccounts", {}), 401, "sign_in", {}, "Bitte melde dich an."],
    [
      "an unknown connection",
      () => rpc(server, "connections/sync", { json: { id: randomUUID() } }, { token }),
      404,
      "connection_missing",
      {},
      "Diese Verbindung gibt es nicht.",
    ],
    [
      "an expired invitation, with its own status",
      () => {
        const team = createTeam(server.db, "Team Alt", userId);
        const invite = createInvitation(server.db, team, userId, { expiresInMs: -1000 });
        return rpc(server, "team/accept", { json: { token: invite } }, { token });
      },
      410,
      "invite_expired",
      {},
      "Diese Einladung ist abgelaufen.",
    ],
    [
      "a rule with a word for a custom date, naming the attribute by its label",
      async () => {
        const created = await rpc(
          server,
          "customFields/create",
          {
            json: {
              subjectType: "person",
              scope: "record",
              key: "vertragsende",
              label: "Vertragsende",
              dataType: "date",
            },
          },
          { token },
        );
        const fieldKey = `custom.${created.body.json.id}`;
        const rule = { op: "and", children: [{ field: fieldKey, op: "eq", value: "morgen" }] };
        return rpc(server, "lists/previewRule", { json: { subjectType: "person", rule } }, { token });
      },
      400,
      "rule_needs_date",
      { field: { fieldKey: expect.stringMatching(/^custom\./), label: "Vertragsende" } },
      "Die Bedingung „Vertragsende“ braucht ein Datum als Wert.",
    ],
    [
      "a rule with a day that does not exist",
      async () => {
        const created = await rpc(
          server,
          "customFields/create",
          { json: { subjectType: "person", scope: "record", key: "kuendigung", label: "Kündigung", dataType: "date" } },
          { token },
        );
        const rule = {
          op: "and",
          children: [{ field: `custom.${created.body.json.id}`, op: "lte", value: "2026-02-30" }],
        };
        return rpc(server, "lists/previewRule", { json: { subjectType: "person", rule } }, { token });
      },
      400,
      "rule_date_no_such_day",
      { field: { fieldKey: expect.stringMatching(/^custom\./), label: "Kündigung" }, value: "2026-02-30" },
      "Den Tag „2026-02-30“ gibt es nicht (Bedingung „Kündigung“).",
    ],
  ])("%s: the reason and its values", async (_name, call, status, reason, params, message) => {
    const res = await call();
    expect(res.status).toBe(status);
    expect(res.body.json).toMatchObject({ status, message, data: { reason, params } });
  });
});

describe("workspace header", () => {
  it("accepts the user's own team and refuses anyone else's account", async () => {
    const other = await signUp(server, "Fremde Person");
    const mine = createTeam(server.db, "Team Wolf", userId);
    const theirs = createTeam(server.db, "Anderes Team", other.userId);

    const ok = await rpc(server, "team/myAccounts", {}, { token, headers: { "x-pylo-account": mine } });
    expect(ok.status).toBe(200);
    expect(ok.body.json.find((a: { accountId: string }) => a.accountId === mine).active).toBe(true);

    const refused = await rpc(server, "people/total", { json: {} }, { token, headers: { "x-pylo-account": theirs } });
    expect(refused.status).toBe(403);
    expect(refused.body.json.code).toBe("FORBIDDEN");

    const foreignTeam = await rpc(
      server,
      "people/total",
      { json: { scope: "team", teamAccountId: theirs } },
      { token },
    );
    expect(foreignTeam.status).toBe(403);
  });
});

describe("CORS and health", () => {
  it.each([
    ["pylo-app://localhost", true],
    ["http://localhost:5174", true],
    ["http://localhost:5175", true],
    ["http://localhost:3001", false],
    ["https://evil.example", false],
  ])("preflight from %s admitted: %s", async (origin, admitted) => {
    const res = await fetch(`${server.url}/api/v1/rpc/people/total`, {
      method: "OPTIONS",
      headers: {
        origin,
        "access-control-request-method": "POST",
        "access-control-request-headers": "authorization, content-type, x-pylo-account",
      },
    });
    expect(res.status).toBe(204);
    if (admitted) {
      expect(res.headers.get("access-control-allow-origin")).toBe(origin);
      expect(res.headers.get("access-control-allow-headers")).toContain("x-pylo-account");
    } else {
      expect(res.headers.get("access-control-allow-origin")).toBeNull();
    }
  });

  it("exposes set-auth-token to the program's origin on sign-in", async () => {
    const res = await fetch(`${server.url}/api/auth/sign-up/email`, {
      method: "POST",
      headers: { "content-type": "application/json", origin: "pylo-app://localhost" },
      body: JSON.stringify({ name: "Kai Fuchs", email: "kai.fuchs@test.example", password: "lang-genug-1" }),
    });
    expect(res.status).toBe(200);
    expect(res.headers.get("access-control-allow-origin")).toBe("pylo-app://localhost");
    expect(res.headers.get("access-control-expose-headers")).toContain("set-auth-token");
    expect(res.headers.get("set-auth-token")).toBeTruthy();
  });

  it("reports health without a session", async () => {
    const res = await fetch(`${server.url}/api/v1/health`, { cache: "no-store" });
    expect(res.status).toBe(200);
    expect(await res.json()).toEqual({ status: "ok" });
  });
});
