import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { hashAgentToken } from "../src/connections/agent-reports";
import { rpc, signUp, startTestServer, type TestServer } from "./support";

let server: TestServer;
let user: Awaited<ReturnType<typeof signUp>>;

beforeAll(async () => {
  server = await startTestServer();
  user = await signUp(server, "Ines Walter");
});
afterAll(() => server.stop());

function connection(provider: "whatsapp" | "linkedin", status = "pending") {
  const id = randomUUID();
  const token = `agent-${randomUUID()}`;
  server.db
    .prepare(
      `INSERT INTO connected_account (id, user_id, provider, status, agent_token_hash, connected_at)
       VALUES (?, ?, ?, ?, ?, ?)`,
    )
    .run(id, user.userId, provider, status, hashAgentToken(token), Date.now());
  return { id, token };
}

const report = (kind: string, id: string, token: string, body: unknown) =>
  fetch(`${server.url}/api/v1/${kind}/status/${id}`, {
    method: "POST",
    headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
    body: JSON.stringify(body),
  });

describe("agent status reports", () => {
  it("records a WhatsApp agent's status and contact sync for the dock", async () => {
    const wa = connection("whatsapp");
    const res = await report("whatsapp", wa.id, wa.token, {
      connectedAccountId: wa.id,
      status: "active",
      externalAccountId: "4915112345678@s.whatsapp.net",
      deviceName: "Pylo Desktop",
      contactsSynced: 42,
    });
    expect(res.status).toBe(200);
    const row = server.db
      .prepare("SELECT status, external_account_id, settings_json FROM connected_account WHERE id = ?")
      .get(wa.id) as {
      status: string;
      external_account_id: string;
      settings_json: string;
    };
    expect(row.status).toBe("active");
    expect(row.external_account_id).toBe("4915112345678@s.whatsapp.net");
    expect(JSON.parse(row.settings_json)).toMatchObject({ deviceName: "Pylo Desktop", lastSeenAt: expect.any(String) });
    const dock = await rpc(server, "connections/syncStatus", {}, { token: user.token });
    expect(dock.body.json).toContainEqual({ connectedAccountId: wa.id, resource: "whatsapp", processed: 42 });

    await report("whatsapp", wa.id, wa.token, {
      connectedAccountId: wa.id,
      status: "active",
      contactsSynced: 50,
      contactsSyncDone: true,
    });
    const after = await rpc(server, "connections/syncStatus", {}, { token: user.token });
    expect(after.body.json.some((r: { connectedAccountId: string }) => r.connectedAccountId === wa.id)).toBe(false);
  });

  it("records a LinkedIn status report", async () => {
    const li = connection("linkedin", "active");
    const res = await report("linkedin", li.id, li.token, {
      connectedAccountId: li.id,
      status: "active",
      needsRelogin: true,
      connectionsDiscovered: 120,
    });
    expect(res.status).toBe(200);
    const row = server.db.prepare("SELECT settings_json FROM connected_account WHERE id = ?").get(li.id) as {
      settings_json: string;
    };
    expect(JSON.parse(row.settings_json)).toMatchObject({ needsRelogin: true, connectionsDiscovered: 120 });
  });

  type Case = (c: { id: string; token: string }) => { token: string; body: unknown };
  it.each<[string, Case, number]>([
    ["a wrong token", (c) => ({ token: "agent-wrong", body: { connectedAccountId: c.id, status: "active" } }), 401],
    ["no token", (c) => ({ token: "", body: { connectedAccountId: c.id, status: "active" } }), 401],
    [
      "another account's id in the body",
      (c) => ({ token: c.token, body: { connectedAccountId: randomUUID(), status: "active" } }),
      400,
    ],
    [
      "a status outside the contract",
      (c) => ({ token: c.token, body: { connectedAccountId: c.id, status: "busy" } }),
      400,
    ],
  ])("refuses %s and changes nothing", async (_name, make, status) => {
    const wa = connection("whatsapp");
    const { token, body } = make(wa);
    const id = wa.id;
    const res = await report("whatsapp", id, token, body);
    expect(res.status).toBe(status);
    const row = server.db.prepare("SELECT status FROM connected_account WHERE id = ?").get(wa.id) as { status: string };
    expect(row.status).toBe("pending");
  });

  it("does not accept one provider's token at the other's endpoint", async () => {
    const wa = connection("whatsapp");
    const res = await report("linkedin", wa.id, wa.token, { connectedAccountId: wa.id, status: "active" });
    expect(res.status).toBe(401);
  });
});
