import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { rpc, signUp, startTestServer, type TestServer } from "./support";

// The long writes (imports, deleting and restoring many cards) run in the writer thread on its own
// connection to the server's file: what the user sees must be what the main thread would answer.

let server: TestServer;
let token: string;

const call = (procedure: string, input: unknown) => rpc(server, procedure, { json: input }, { token });
async function ok(procedure: string, input: unknown) {
  const res = await call(procedure, input);
  expect(res.status, `${procedure} ${JSON.stringify(res.body)}`).toBe(200);
  return res.body.json;
}

const newList = async (name: string) => (await ok("lists/create", { name, subjectType: "person" })).id as string;
const listSize = async (listId: string) => (await ok("lists/get", { id: listId, limit: 1, offset: 0 })).size as number;
const peopleCount = async () => (await ok("people/total", {})).count as number;

beforeAll(async () => {
  server = await startTestServer({ writer: true });
  ({ token } = await signUp(server, "Schreiberin"));
});
afterAll(() => server.stop());

describe("long writes in the writer thread", () => {
  it("import rows the main thread then shows, matching own cards by their mailbox", async () => {
    const listId = await newList("Import");
    await ok("people/create", { displayName: "Vorher Da", email: "Vorher.Da@Example.org" });
    const before = await peopleCount();

    const result = await ok("lists/importRows", {
      listId,
      rows: [
        // Another spelling of the mailbox of the card made above: the card joins, no new one.
        { name: "Vorher Da", email: "vorher.da@example.org" },
        ...Array.from({ length: 300 }, (_, i) => ({ name: `Neu ${i}`, email: `neu.${i}@example.org` })),
      ],
    });

    expect(result).toEqual({ imported: 301, created: 300, matched: 1 });
    expect(await listSize(listId)).toBe(301);
    expect(await peopleCount()).toBe(before + 300);
  });

  it.each([
    {
      reason: "a bad address far down the file refuses the whole file",
      rows: [...Array.from({ length: 200 }, (_, i) => ({ name: `Gut ${i}` })), { name: "Kaputt", email: "kein-at" }],
      message: /„kein-at“ ist keine E-Mail-Adresse/,
    },
    {
      reason: "an attribute id that is not the list's refuses the whole file",
      rows: [{ name: "Gut" }, { name: "Mit Wert", values: { [randomUUID()]: "1" } }],
      message: /Ein zugeordnetes Attribut gibt es nicht mehr/,
    },
  ])("refuse with the reason and write nothing when $reason", async ({ rows, message }) => {
    const listId = await newList("Abgelehnt");
    const before = await peopleCount();

    const res = await call("lists/importRows", { listId, rows });

    expect(res.status).toBe(400);
    expect(res.body.json).toMatchObject({ code: "BAD_REQUEST", message: expect.stringMatching(message) });
    expect(await listSize(listId)).toBe(0);
    expect(await peopleCount()).toBe(before);
  });

  it("refuse a chat export of a group with the reason", async () => {
    const { id } = await ok("people/create", { displayName: "Gesprächspartnerin" });
    const text = ["02.01.24, 10:00 - Ada: Hallo", "02.01.24, 10:01 - Bea: Hi", "02.01.24, 10:02 - Cem: Na"].join("\n");

    const res = await call("whatsapp/importChatExport", { personId: id, text, ownName: "Ada" });

    expect(res.status).toBe(400);
    expect(res.body.json.message).toMatch(/mehrere Gesprächspartner/);
  });

  it("store the agent's WhatsApp batch, each message once, while other calls go on", async () => {
    const { agentToken, connectedAccountId } = await ok("whatsapp/createLive", {});
    const { id: personId } = await ok("people/create", { displayName: "Nina Nummer", phone: "+49 171 5550001" });
    // Every message from another chat partner, so each one looks up and matches an identity.
    const messages = Array.from({ length: 200 }, (_, i) => ({
      externalId: `m${i}`,
      chatId: `49171555${String(i).padStart(4, "0")}@s.whatsapp.net`,
      counterpartPhone: `+49171555${String(i).padStart(4, "0")}`,
      counterpartName: `Partner ${i}`,
      direction: "inbound",
      text: "Hallo",
      occurredAt: new Date(Date.UTC(2026, 0, 1, 12, 0, i)).toISOString(),
    }));
    const deliver = () =>
      fetch(`${server.url}/api/v1/whatsapp/messages/${connectedAccountId}`, {
        method: "POST",
        headers: { authorization: `Bearer ${agentToken}`, "content-type": "application/json" },
        body: JSON.stringify({ connectedAccountId, messages }),
      });

    const [first, created] = await Promise.all([deliver(), call("people/create", { displayName: "Nebenbei" })]);

    expect([first.status, created.status]).toEqual([200, 200]);
    expect(await first.json()).toEqual({ stored: 200 });
    expect(await (await deliver()).json()).toEqual({ stored: 0 });
    const stored = await ok("whatsapp/listMessages", { connectedAccountId, limit: 200, offset: 0 });
    expect(stored.total).toBe(200);
    // The one number on a card of the user's is matched to it; the other 199 wait for a person.
    const matched = stored.rows.filter((m: { personId: string | null }) => m.personId !== null);
    expect(matched).toEqual([expect.objectContaining({ counterpartPhone: "+491715550001", personId })]);
    expect((await ok("whatsapp/listUnmatched", { limit: 1, offset: 0 })).total).toBe(199);
  });

  it("delete and restore many cards, answering what was refused", async () => {
    const listId = await newList("Papierkorb");
    await ok("lists/importRows", {
      listId,
      rows: Array.from({ length: 120 }, (_, i) => ({ name: `Weg ${i}`, email: `weg.${i}@example.org` })),
    });
    const ids = (await ok("lists/get", { id: listId, limit: 200, offset: 0 })).members.map((m: { id: string }) => m.id);
    const before = await peopleCount();
    const unknown = randomUUID();

    expect(await ok("people/remove", { personIds: [...ids, unknown] })).toEqual({
      deleted: 120,
      refused: [{ id: unknown, reason: "not_found" }],
    });
    expect(await peopleCount()).toBe(before - 120);

    const trash = (await ok("people/deleted", {})).map((e: { id: string }) => e.id);
    expect(await ok("people/restore", { suppressionIds: [...trash, unknown] })).toEqual({
      restored: 120,
      refused: [{ id: unknown, reason: "not_found" }],
    });
    expect(await peopleCount()).toBe(before);
  });

  it("let writes that come meanwhile wait for the long one instead of failing", async () => {
    const listId = await newList("Gleichzeitig");
    const rows = Array.from({ length: 2000 }, (_, i) => ({ name: `Viele ${i}`, email: `viele.${i}@example.org` }));

    const [imported, created, added] = await Promise.all([
      call("lists/importRows", { listId, rows }),
      call("people/create", { displayName: "Nebenbei" }),
      call("lists/create", { name: "Nebenbei", subjectType: "person" }),
    ]);

    expect([imported.status, created.status, added.status]).toEqual([200, 200, 200]);
    expect(imported.body.json.created).toBe(2000);
    expect(await listSize(listId)).toBe(2000);
  });
});
