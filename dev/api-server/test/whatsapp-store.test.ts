import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { rpc, signUp, startTestServer, type TestServer } from "./support";

let server: TestServer;
beforeAll(async () => {
  server = await startTestServer();
});
afterAll(() => server.stop());

/** A live WhatsApp connection as whatsapp.createLive makes it, with its agent token. */
async function liveConnection(token: string) {
  const res = await rpc(server, "whatsapp/createLive", { json: {} }, { token });
  return res.body.json as { agentToken: string; connectedAccountId: string };
}

const batch = (connectedAccountId: string, messages: Record<string, unknown>[]) => ({
  connectedAccountId,
  messages: messages.map((m, i) => ({
    externalId: `x${i}`,
    chatId: "491715550001@s.whatsapp.net",
    counterpartPhone: "+491715550001",
    counterpartName: "Nina Nummer",
    direction: "inbound",
    text: "Hallo",
    occurredAt: new Date(Date.UTC(2026, 0, 1, 12, i)).toISOString(),
    ...m,
  })),
});

function deliver(agentToken: string, connectedAccountId: string, body: unknown) {
  return fetch(`${server.url}/api/v1/whatsapp/messages/${connectedAccountId}`, {
    method: "POST",
    headers: { authorization: `Bearer ${agentToken}`, "content-type": "application/json" },
    body: JSON.stringify(body),
  });
}

describe("WhatsApp message store", () => {
  it("stores the agent's batches once, lists messages, identities and observations to the owner only", async () => {
    const user = await signUp(server, "Wanda Whats");
    const stranger = await signUp(server);
    const { agentToken, connectedAccountId: id } = await liveConnection(user.token);
    const body = batch(id, [
      {},
      { externalId: "img", text: null, kind: "image" },
      { chatId: "1234567@lid", counterpartPhone: undefined },
    ]);
    expect((await deliver("falsch", id, body)).status).toBe(401);
    expect((await deliver(agentToken, id, body)).status).toBe(200);
    expect(await (await deliver(agentToken, id, body)).json()).toEqual({ stored: 0 });

    const messages = await rpc(
      server,
      "whatsapp/listMessages",
      { json: { connectedAccountId: id } },
      { token: user.token },
    );
    expect(messages.body.json.total).toBe(3);
    expect(messages.body.json.rows[1]).toMatchObject({ kind: "image", text: null, personId: null });
    const unmatched = (await rpc(server, "whatsapp/listUnmatched", { json: {} }, { token: user.token })).body.json;
    expect(unmatched.total).toBe(2);
    expect(unmatched.rows[0]).toMatchObject({
      messageCount: 2,
      counterpartPhone: "+491715550001",
      rawPayload: { jid: "491715550001@s.whatsapp.net", phoneE164: "+491715550001", displayName: "Nina Nummer" },
    });
    const observed = await rpc(
      server,
      "connections/observations",
      { json: { connectedAccountId: id } },
      { token: user.token },
    );
    expect(observed.body.json).toMatchObject({ total: 2, current: 2 });

    expect(
      (await rpc(server, "whatsapp/listMessages", { json: { connectedAccountId: id } }, { token: stranger.token }))
        .status,
    ).toBe(404);
    expect(
      (await rpc(server, "connections/observations", { json: { connectedAccountId: id } }, { token: stranger.token }))
        .status,
    ).toBe(404);
    expect((await rpc(server, "whatsapp/listUnmatched", { json: {} }, { token: stranger.token })).body.json.total).toBe(
      0,
    );
  });

  it("assigns an identity only from the user's own connections to a person the user can see", async () => {
    const user = await signUp(server);
    const other = await signUp(server);
    const { agentToken, connectedAccountId: id } = await liveConnection(user.token);
    await deliver(agentToken, id, batch(id, [{}]));
    const identity = (await rpc(server, "whatsapp/listUnmatched", { json: {} }, { token: user.token })).body.json
      .rows[0].id;
    const homeOf = (userId: string) =>
      (
        server.db
          .prepare(
            "SELECT a.id FROM account a JOIN account_member m ON m.account_id = a.id WHERE m.user_id = ? AND a.kind = 'personal'",
          )
          .get(userId) as { id: string }
      ).id;
    const person = (home: string) => {
      const pid = randomUUID();
      server.db
        .prepare(
          "INSERT INTO person (id, home_account_id, display_name, created_at, updated_at) VALUES (?, ?, 'Nina', 0, 0)",
        )
        .run(pid, home);
      return pid;
    };
    const mine = person(homeOf(user.userId));
    const theirs = person(homeOf(other.userId));
    const assign = (token: string, personId: string) =>
      rpc(server, "whatsapp/assignUnmatched", { json: { externalIdentityId: identity, personId } }, { token });

    expect((await assign(user.token, theirs)).status).toBe(404);
    expect((await assign(other.token, theirs)).status).toBe(404);
    expect((await assign(user.token, "keine-uuid")).status).toBe(400);
    expect((await assign(user.token, mine)).status).toBe(200);
    expect((await rpc(server, "whatsapp/listUnmatched", { json: {} }, { token: user.token })).body.json.total).toBe(0);
    const messages = await rpc(
      server,
      "whatsapp/listMessages",
      { json: { connectedAccountId: id } },
      { token: user.token },
    );
    expect(messages.body.json.rows[0]).toMatchObject({ personId: mine, personName: "Nina" });
    const interactions = server.db.prepare(
      "SELECT count(*) AS n FROM interaction WHERE person_id = ? AND kind = 'whatsapp'",
    );
    expect(interactions.get(mine)).toEqual({ n: 1 });
  });
});

describe("Gmail contact creation", () => {
  it("can be switched on only with a connected Gmail account", async () => {
    const user = await signUp(server);
    const read = async () =>
      (await rpc(server, "connections/gmailContactCreation", {}, { token: user.token })).body.json;
    expect(await read()).toEqual({ hasGmail: false, createFromInbound: false });
    const on = { json: { createFromInbound: true } };
    expect((await rpc(server, "connections/setGmailContactCreation", on, { token: user.token })).status).toBe(400);
    server.db
      .prepare(
        `INSERT INTO connected_account (id, user_id, provider, status, scopes_json, connected_at)
         VALUES (?, ?, 'google', 'active', '["contacts","gmail"]', 0)`,
      )
      .run(randomUUID(), user.userId);
    expect((await rpc(server, "connections/setGmailContactCreation", on, { token: user.token })).status).toBe(200);
    expect(await read()).toEqual({ hasGmail: true, createFromInbound: true });
  });
});
