import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { answerConsent, createTeam, rpc, signUp, startTestServer, type TestServer } from "./support";

let server: TestServer;
let user: Awaited<ReturnType<typeof signUp>>;
let teamId: string;

const WEB = "http://localhost:5175";

beforeAll(async () => {
  server = await startTestServer();
  user = await signUp(server, "Mara Lenz");
  teamId = createTeam(server.db, "Lenz Ventures", user.userId);
});
afterAll(() => server.stop());

const call = (
  procedure: string,
  json: unknown,
  token = user.token,
  headers: Record<string, string> = { origin: WEB },
) => rpc(server, procedure, { json }, { token, headers });

async function startConsent(json: Record<string, unknown>, token = user.token) {
  const res = await call(
    "connections/start",
    { purpose: "work", scopes: ["contacts"], clientKind: "web", ...json },
    token,
  );
  expect(res.status, JSON.stringify(res.body)).toBe(200);
  return new URL(res.body.json.url as string);
}

const decide = (consentUrl: URL, decision: "allow" | "deny", email = "mara@firma.example") =>
  answerConsent(server, consentUrl, decision, { email, name: "Mara Lenz" });

async function follow(callback: string) {
  const res = await fetch(callback, { redirect: "manual" });
  return { status: res.status, location: res.headers.get("location"), text: await res.text() };
}

async function googleAccounts(token = user.token) {
  const res = await call("connections/list", {}, token);
  expect(res.status).toBe(200);
  return (res.body.json as Record<string, any>[]).filter((a) => a.provider === "google");
}

describe("connecting a Google account", () => {
  it("runs the consent and returns to the page with the account stored", async () => {
    const consent = await startConsent({ teamVisible: true, targetAccountId: teamId, autoShareContacts: true });
    expect(consent.origin).toBe(server.url);
    expect(consent.searchParams.get("scope")).toContain("contacts");
    const back = await follow(await decide(consent, "allow", "Mara@Firma.example"));
    expect(back).toMatchObject({ status: 302, location: `${WEB}/settings/konten?connect=ok` });

    // A further permission on the same address adds its scope and keeps the team settings.
    const more = await startConsent({ purpose: "work", scopes: ["calendar"], teamVisible: true });
    expect((await follow(await decide(more, "allow", "mara@firma.example"))).location).toBe(
      `${WEB}/settings/konten?connect=ok`,
    );

    const accounts = await googleAccounts();
    expect(accounts).toHaveLength(1);
    expect(accounts[0]).toMatchObject({
      email: "mara@firma.example",
      purpose: "work",
      teamVisible: true,
      targetAccountId: teamId,
      targetAccountName: "Lenz Ventures",
      autoShareContacts: true,
      scopes: ["contacts", "calendar"],
      status: "active",
    });
  });

  it.each([
    [
      "the user declines",
      "web",
      async (url: URL) => follow(await decide(url, "deny")),
      `${WEB}/settings/konten?connect=denied`,
    ],
    [
      "a desktop consent succeeds",
      "desktop",
      async (url: URL) => follow(await decide(url, "allow", "desk@firma.example")),
      "pylo://settings/konten?connect=ok",
    ],
    [
      "the state comes back a second time",
      "web",
      async (url: URL) => {
        const callback = await decide(url, "allow", "twice@firma.example");
        await follow(callback);
        return follow(callback);
      },
      `${WEB}/settings/konten?connect=invalid-state`,
    ],
    [
      "the code is not one the consent gave",
      "web",
      async (url: URL) => {
        const callback = new URL(await decide(url, "allow", "forged@firma.example"));
        callback.searchParams.set("code", "erfunden");
        return follow(callback.toString());
      },
      `${WEB}/settings/konten?connect=error`,
    ],
  ] as const)("returns when %s", async (_name, clientKind, act, location) => {
    const back = await act(await startConsent({ clientKind }));
    expect(back).toMatchObject({ status: 302, location });
  });

  it("does not store an account for a declined, replayed or forged consent", async () => {
    const emails = (await googleAccounts()).map((a) => a.email);
    expect(emails).not.toContain("forged@firma.example");
    expect(emails.filter((e) => e === "twice@firma.example")).toHaveLength(1);
  });

  it("sends an unknown state back only where no origin has to be guessed", async () => {
    const desktop = await follow(`${server.url}/api/v1/connections/google/callback/desktop?state=unbekannt&code=x`);
    expect(desktop).toMatchObject({ status: 302, location: "pylo://settings/konten?connect=invalid-state" });
    const web = await follow(`${server.url}/api/v1/connections/google/callback/web?state=unbekannt&code=x`);
    expect(web.status).toBe(400);
    expect(web.location).toBeNull();
    expect(web.text).toContain("Sitzung abgelaufen");
  });

  it.each([
    ["a team the user is not in", { targetAccountId: randomUUID() }, { origin: WEB }, 403],
    ["a web page outside the trusted origins", {}, { origin: "https://evil.example" }, 400],
    ["a web start without an origin", {}, {}, 400],
    ["no scope", { scopes: [] }, { origin: WEB }, 400],
  ])("refuses to start with %s", async (_name, extra, headers, status) => {
    const res = await call(
      "connections/start",
      { purpose: "work", scopes: ["contacts"], clientKind: "web", ...extra },
      user.token,
      headers,
    );
    expect(res.status).toBe(status);
  });
});

describe("a connected Google account", () => {
  function insertAccount(userId: string, opts: { status?: string; scopes?: string[]; target?: string | null } = {}) {
    const id = randomUUID();
    server.db
      .prepare(
        `INSERT INTO connected_account (id, user_id, provider, email, target_account_id, scopes_json, status, connected_at)
         VALUES (?, ?, 'google', ?, ?, ?, ?, ?)`,
      )
      .run(
        id,
        userId,
        `${id.slice(0, 8)}@konto.example`,
        opts.target ?? null,
        JSON.stringify(opts.scopes ?? ["contacts"]),
        opts.status ?? "active",
        Date.now(),
      );
    return id;
  }

  /** Contacts in the user's own area that came through the given accounts, and one added by hand. */
  function insertGooglePeople(count: number, ...accounts: string[]) {
    const home = (
      server.db
        .prepare(
          "SELECT a.id FROM account a JOIN account_member m ON m.account_id = a.id WHERE m.user_id = ? AND a.kind = 'personal'",
        )
        .get(user.userId) as { id: string }
    ).id;
    const insert = server.db.prepare(
      "INSERT INTO person (id, home_account_id, display_name, origin, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)",
    );
    const through = server.db.prepare("INSERT INTO connection_contact (connected_account_id, person_id) VALUES (?, ?)");
    for (let i = 0; i < count; i++) {
      const id = randomUUID();
      insert.run(id, home, `Kontakt ${i}`, "google", Date.now(), Date.now());
      for (const account of accounts) through.run(account, id);
    }
    insert.run(randomUUID(), home, "Von Hand", "manual", Date.now(), Date.now());
  }
  const sharing = async (id: string, autoShareContacts: boolean) =>
    (await call("connections/setSharing", { id, autoShareContacts })).body.json;

  it("shares the Google contacts into its team and withdraws the shares again", async () => {
    const id = insertAccount(user.userId, { target: teamId });
    insertGooglePeople(3, id);
    expect(await sharing(id, true)).toEqual({ shared: 3, revoked: 0 });
    expect(await sharing(id, true)).toEqual({ shared: 0, revoked: 0 });
    expect(await sharing(id, false)).toEqual({ shared: 0, revoked: 3 });
    expect((await googleAccounts()).find((a) => a.id === id)).toMatchObject({ autoShareContacts: false });
  });

  it("stops sharing one account's contacts only, keeping what another account still shares", async () => {
    const work = insertAccount(user.userId, { target: teamId });
    const second = insertAccount(user.userId, { target: teamId });
    insertGooglePeople(2, work); // only in the work account
    insertGooglePeople(4, second); // only in the second account
    insertGooglePeople(1, work, second); // in both
    expect(await sharing(work, true)).toEqual({ shared: 3, revoked: 0 });
    expect(await sharing(second, true)).toEqual({ shared: 4, revoked: 0 });
    // The contact in both stays shared: the second account still shares it.
    expect(await sharing(work, false)).toEqual({ shared: 0, revoked: 2 });
    expect(await sharing(second, false)).toEqual({ shared: 0, revoked: 5 });
  });

  it("records a sync, checks its token and is disconnected with its row kept", async () => {
    const id = insertAccount(user.userId);
    expect((await call("connections/sync", { id })).status).toBe(200);
    let row = (await googleAccounts()).find((a) => a.id === id)!;
    expect(row.lastFullSyncAt).toBeTypeOf("string");
    expect((await call("connections/refresh", { id })).body.json).toEqual({ ok: true });

    expect((await call("connections/disconnect", { id })).status).toBe(200);
    row = (await googleAccounts()).find((a) => a.id === id)!;
    expect(row.status).toBe("revoked");
    expect((await call("connections/refresh", { id })).body.json).toEqual({ ok: false });
    expect((await call("connections/sync", { id })).status).toBe(409);
  });

  it("marks an account whose access failed as revoked when its token is checked", async () => {
    const id = insertAccount(user.userId, { status: "error" });
    expect((await call("connections/refresh", { id })).body.json).toEqual({ ok: false });
    expect((await googleAccounts()).find((a) => a.id === id)!.status).toBe("revoked");
  });

  it.each(["connections/disconnect", "connections/sync", "connections/refresh", "connections/setSharing"])(
    "%s does not reach another user's account",
    async (procedure) => {
      const other = await signUp(server, "Fremde Person");
      const id = insertAccount(other.userId, { target: teamId });
      const res = await call(procedure, { id, autoShareContacts: true });
      expect(res.status).toBe(404);
      const status = server.db
        .prepare("SELECT status, auto_share_contacts FROM connected_account WHERE id = ?")
        .get(id);
      expect(status).toEqual({ status: "active", auto_share_contacts: 0 });
    },
  );

  it("lists nothing of other users and needs a session", async () => {
    const other = await signUp(server, "Leeres Konto");
    expect((await call("connections/list", {}, other.token)).body.json).toEqual([]);
    expect((await rpc(server, "connections/list", { json: {} })).status).toBe(401);
  });
});

describe("the live WhatsApp connection", () => {
  const report = (id: string, token: string, body: Record<string, unknown>) =>
    fetch(`${server.url}/api/v1/whatsapp/status/${id}`, {
      method: "POST",
      headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
      body: JSON.stringify({ connectedAccountId: id, ...body }),
    });

  it("issues an agent token the agent reports with, and stops honouring it after disconnecting", async () => {
    const created = await call("whatsapp/createLive", { onlyKnownContacts: true, storeMessageText: true });
    expect(created.status).toBe(200);
    const { agentToken, connectedAccountId: id } = created.body.json as {
      agentToken: string;
      connectedAccountId: string;
    };
    expect(agentToken.length).toBeGreaterThanOrEqual(32);
    const stored = server.db
      .prepare("SELECT agent_token_hash, settings_json FROM connected_account WHERE id = ?")
      .get(id) as {
      agent_token_hash: string;
      settings_json: string;
    };
    expect(stored.agent_token_hash).not.toContain(agentToken);
    expect(JSON.parse(stored.settings_json)).toMatchObject({ onlyKnownContacts: true, storeMessageText: true });

    let status = (await call("whatsapp/connectionStatus", {})).body.json;
    expect(status[0]).toEqual({ id, status: "pending", externalAccountId: `live:${id}`, settings: {} });

    expect(
      (
        await report(id, agentToken, {
          status: "active",
          externalAccountId: "jid:4915112345678",
          deviceName: "Pylo Desktop (mac)",
        })
      ).status,
    ).toBe(200);
    status = (await call("whatsapp/connectionStatus", {})).body.json;
    expect(status[0]).toMatchObject({
      id,
      status: "active",
      externalAccountId: "jid:4915112345678",
      settings: { deviceName: "Pylo Desktop (mac)", lastSeenAt: expect.any(String) },
    });

    expect((await call("whatsapp/disconnect", { id, deleteInteractions: true })).status).toBe(400);
    expect((await call("whatsapp/disconnect", { id, deleteInteractions: false })).status).toBe(200);
    expect((await call("whatsapp/connectionStatus", {})).body.json[0]).toMatchObject({ id, status: "revoked" });
    expect((await report(id, agentToken, { status: "active" })).status).toBe(401);
  });

  it("lets a reconnect of the same WhatsApp account replace the earlier link, and only an earlier one", async () => {
    const user2 = await signUp(server, "Wieder Verbunden");
    const live = async () =>
      (await call("whatsapp/createLive", {}, user2.token)).body.json as {
        agentToken: string;
        connectedAccountId: string;
      };
    const first = await live();
    const other = await live();
    expect(
      (await report(first.connectedAccountId, first.agentToken, { status: "active", externalAccountId: "jid:4911" }))
        .status,
    ).toBe(200);
    expect(
      (await report(other.connectedAccountId, other.agentToken, { status: "active", externalAccountId: "jid:4922" }))
        .status,
    ).toBe(200);
    const again = await live();
    expect(
      (await report(again.connectedAccountId, again.agentToken, { status: "active", externalAccountId: "jid:4911" }))
        .status,
    ).toBe(200);

    const rows = (await call("whatsapp/connectionStatus", {}, user2.token)).body.json as {
      id: string;
      status: string;
    }[];
    const status = Object.fromEntries(rows.map((r) => [r.id, r.status]));
    expect(status).toEqual({
      [first.connectedAccountId]: "revoked",
      [other.connectedAccountId]: "active",
      [again.connectedAccountId]: "active",
    });
    // The replaced link's agent is turned away; the newer link is not replaced by it.
    expect(
      (await report(first.connectedAccountId, first.agentToken, { status: "active", externalAccountId: "jid:4911" }))
        .status,
    ).toBe(401);
  });

  it("shows the newest connection first and keeps each user's to themselves", async () => {
    const first = (await call("whatsapp/createLive", {})).body.json.connectedAccountId;
    const second = (await call("whatsapp/createLive", {})).body.json.connectedAccountId;
    const ids = (await call("whatsapp/connectionStatus", {})).body.json.map((r: { id: string }) => r.id);
    expect(ids.indexOf(second)).toBeLessThan(ids.indexOf(first));

    const other = await signUp(server, "Andere Nutzerin");
    expect((await call("whatsapp/connectionStatus", {}, other.token)).body.json).toEqual([]);
    expect((await call("whatsapp/disconnect", { id: first }, other.token)).status).toBe(404);
  });
});
