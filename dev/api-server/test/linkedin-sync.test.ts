import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { personalAccountOf, rpc, signUp, startTestServer, type TestServer } from "./support";

let server: TestServer;

beforeAll(async () => {
  server = await startTestServer();
});
afterAll(() => server.stop());

type User = Awaited<ReturnType<typeof signUp>>;

const call = async (user: User, procedure: string, input: unknown) => {
  const res = await rpc(server, procedure, { json: input }, { token: user.token });
  return { status: res.status, body: res.body?.json };
};

const ok = async (user: User, procedure: string, input: unknown) => {
  const res = await call(user, procedure, input);
  if (res.status !== 200) throw new Error(`${procedure}: ${res.status} ${JSON.stringify(res.body)}`);
  return res.body;
};

const statusReport = (id: string, token: string, body: Record<string, unknown>) =>
  fetch(`${server.url}/api/v1/linkedin/status/${id}`, {
    method: "POST",
    headers: { authorization: `Bearer ${token}`, "content-type": "application/json", origin: "pylo-app://localhost" },
    body: JSON.stringify({ connectedAccountId: id, ...body }),
  });

/** A user with a LinkedIn connection that the desktop program has marked active. */
async function connected(opts: { contactInfoOptIn?: boolean } = {}) {
  const user = await signUp(server, "Lena Roth");
  const { agentToken, connectedAccountId } = await ok(user, "linkedin/createLive", {
    contactInfoOptIn: opts.contactInfoOptIn ?? false,
  });
  expect((await statusReport(connectedAccountId, agentToken, { status: "active", deviceName: "Desktop" })).status).toBe(
    200,
  );
  return { user, id: connectedAccountId as string, token: agentToken as string };
}

const lease = (user: User, id: string, owner = "desk-a", extra: Record<string, unknown> = {}) =>
  ok(user, "sync/lease", { connectedAccountId: id, leaseOwner: owner, limit: 1, ...extra });

const connectionRecord = (n: number) => ({
  provider: "linkedin",
  recordKind: "connection",
  externalId: `urn:li:fsd_profile:ACo${n}`,
  displayName: `Person ${n}`,
  headline: "Engineer",
  vanityName: `person-${n}`,
  pictureUrl: null,
});

const tasksOf = (id: string) =>
  server.db
    .prepare(
      "SELECT kind, status, payload_json, error_code FROM sync_task WHERE connected_account_id = ? ORDER BY created_at, rowid",
    )
    .all(id) as {
    kind: string;
    status: string;
    payload_json: string;
    error_code: string | null;
  }[];

describe("LinkedIn connection", () => {
  it("issues a token once, shows the pending connection, and leases nothing before it is active", async () => {
    const user = await signUp(server, "Mara Lenz");
    const created = await ok(user, "linkedin/createLive", { contactInfoOptIn: true });
    expect(created.agentToken).toMatch(/^li_/);
    const stored = server.db
      .prepare("SELECT agent_token_hash FROM connected_account WHERE id = ?")
      .get(created.connectedAccountId) as {
      agent_token_hash: string;
    };
    expect(stored.agent_token_hash).not.toContain(created.agentToken);

    const [status] = await ok(user, "linkedin/connectionStatus", {});
    expect(status).toMatchObject({
      id: created.connectedAccountId,
      status: "pending",
      settings: { needsRelogin: false, contactInfoOptIn: true },
    });
    expect((await call(user, "linkedin/createLive", {})).status).toBe(409);
    expect((await lease(user, created.connectedAccountId)).tasks).toEqual([]);
  });

  it("keeps another user out of a connection", async () => {
    const { id } = await connected();
    const stranger = await signUp(server, "Fremd");
    expect((await call(stranger, "sync/lease", { connectedAccountId: id, leaseOwner: "x" })).status).toBe(404);
    expect((await call(stranger, "linkedin/disconnect", { id })).status).toBe(404);
    expect((await call(stranger, "sync/pause", { connectedAccountId: id, reason: "relogin" })).status).toBe(404);
  });

  it("disconnects: the record is revoked, its token dead, its staging gone, and a new connection can start", async () => {
    const { user, id, token } = await connected();
    const [task] = (await lease(user, id)).tasks;
    await ok(user, "sync/complete", {
      taskId: task.id,
      connectedAccountId: id,
      leaseOwner: "desk-a",
      ok: true,
      result: { records: [connectionRecord(1)], nextCursor: null },
    });
    await ok(user, "linkedin/disconnect", { id, deleteStaging: true });
    const [status] = await ok(user, "linkedin/connectionStatus", {});
    expect(status.status).toBe("revoked");
    expect((await statusReport(id, token, { status: "active" })).status).toBe(401);
    expect(
      server.db.prepare("SELECT count(*) AS n FROM linkedin_staging WHERE connected_account_id = ?").get(id),
    ).toEqual({ n: 0 });
    expect(tasksOf(id).every((t) => t.status !== "pending" && t.status !== "leased")).toBe(true);
    expect(await ok(user, "linkedin/progress", {})).toEqual({});
    await ok(user, "linkedin/createLive", {});
  });
});

describe("task queue", () => {
  it("walks the connection list page by page and queues each new connection's profile", async () => {
    const { user, id } = await connected({ contactInfoOptIn: true });
    const first = await lease(user, id);
    expect(first).toMatchObject({ needsRelogin: false, needsCaptcha: false, pausedUntil: null });
    expect(first.tasks).toEqual([{ id: expect.any(String), kind: "connections_page", payload: { cursor: "0" } }]);
    // While the page is leased, another owner gets the next thing in the queue, not the same task.
    expect((await lease(user, id, "desk-b")).tasks).toEqual([]);

    const records = [connectionRecord(1), connectionRecord(2), connectionRecord(1)];
    await ok(user, "sync/complete", {
      taskId: first.tasks[0].id,
      connectedAccountId: id,
      leaseOwner: "desk-a",
      ok: true,
      result: { records, nextCursor: "40" },
    });

    const observations = server.db
      .prepare("SELECT external_id, record_kind, display_name FROM external_observation WHERE connected_account_id = ?")
      .all(id);
    expect(observations).toHaveLength(3);
    expect(observations[0]).toEqual({
      external_id: "urn:li:fsd_profile:ACo1",
      record_kind: "connection",
      display_name: "Person 1",
    });
    expect(await ok(user, "linkedin/progress", {})).toEqual({ staging: { total: 2, enriched: 0, review: 0 } });

    const next = await lease(user, id);
    expect(next.tasks[0]).toMatchObject({ kind: "connections_page", payload: { cursor: "40" } });
    const kinds = tasksOf(id).map((t) => t.kind);
    expect(kinds.filter((k) => k === "enrich_profile")).toHaveLength(2);
    expect(kinds.filter((k) => k === "fetch_contact_info")).toHaveLength(2);

    await ok(user, "sync/complete", {
      taskId: next.tasks[0].id,
      connectedAccountId: id,
      leaseOwner: "desk-a",
      ok: true,
      result: { records: [], nextCursor: null },
    });
    const enrich = (await lease(user, id)).tasks[0];
    expect(enrich).toMatchObject({
      kind: "enrich_profile",
      payload: { profileUrn: "urn:li:fsd_profile:ACo1", vanityName: "person-1" },
    });
    const record = {
      provider: "linkedin",
      recordKind: "profile",
      externalId: "urn:li:fsd_profile:ACo1",
      displayName: "Person Eins",
      headline: "CTO",
      vanityName: "person-1",
      pictureUrl: null,
      experience: [{ title: "CTO", companyName: "Acme", startedOn: "2019-3", endedOn: null, current: true }],
    };
    await ok(user, "sync/complete", {
      taskId: enrich.id,
      connectedAccountId: id,
      leaseOwner: "desk-a",
      ok: true,
      result: { record },
    });
    expect(await ok(user, "linkedin/progress", {})).toEqual({ staging: { total: 2, enriched: 1, review: 0 } });
    const staged = server.db
      .prepare("SELECT display_name, experience_json FROM linkedin_staging WHERE external_id = ?")
      .get(record.externalId) as {
      display_name: string;
      experience_json: string;
    };
    expect(staged.display_name).toBe("Person Eins");
    expect(JSON.parse(staged.experience_json)).toEqual(record.experience);
  });

  it("hands a lease that ran out to the next owner and refuses the late completion", async () => {
    const { user, id } = await connected();
    const [task] = (await lease(user, id, "desk-a", { leaseSeconds: 30 })).tasks;
    server.db.prepare("UPDATE sync_task SET lease_expires_at = ? WHERE id = ?").run(Date.now() - 1, task.id);
    const [again] = (await lease(user, id, "desk-b")).tasks;
    expect(again.id).toBe(task.id);
    const late = await call(user, "sync/complete", {
      taskId: task.id,
      connectedAccountId: id,
      leaseOwner: "desk-a",
      ok: true,
      result: { records: [], nextCursor: null },
    });
    expect(late.status).toBe(409);
  });

  it("refuses a result of the wrong shape and keeps the task leased", async () => {
    const { user, id } = await connected();
    const [task] = (await lease(user, id)).tasks;
    const res = await call(user, "sync/complete", {
      taskId: task.id,
      connectedAccountId: id,
      leaseOwner: "desk-a",
      ok: true,
      result: { records: [{ provider: "linkedin", recordKind: "connection", externalId: "" }], nextCursor: "abc" },
    });
    expect(res.status).toBe(400);
    expect(tasksOf(id)[0]!.status).toBe("leased");
  });

  it.each([
    ["rate_limit:429", "pending"],
    ["authwall:999", "pending"],
    ["unknown_kind", "failed"],
    ["http_error:404", "pending"],
  ])("a task failed with %s is %s afterwards", async (errorCode, status) => {
    const { user, id } = await connected();
    const [task] = (await lease(user, id)).tasks;
    await ok(user, "sync/complete", {
      taskId: task.id,
      connectedAccountId: id,
      leaseOwner: "desk-a",
      ok: false,
      errorCode,
    });
    expect(tasksOf(id)[0]).toMatchObject({ status, error_code: errorCode });
  });

  it("gives up on a task after three ordinary failures", async () => {
    const { user, id } = await connected();
    for (let attempt = 1; attempt <= 3; attempt++) {
      server.db.prepare("UPDATE sync_task SET not_before = 0").run();
      const [task] = (await lease(user, id)).tasks;
      await ok(user, "sync/complete", {
        taskId: task.id,
        connectedAccountId: id,
        leaseOwner: "desk-a",
        ok: false,
        errorCode: "parse_error:empty profile",
      });
    }
    expect(tasksOf(id)[0]!.status).toBe("failed");
  });
});

describe("matching connections to the user's cards", () => {
  type Card = { name: string; url?: string; email?: string; colleague?: boolean };
  it.each<{ reason: string; cards: Card[]; record: Record<string, unknown>; status: string; linkedTo?: number }>([
    {
      reason: "a card carrying the LinkedIn address, in other letter case and with a query",
      cards: [{ name: "Ina Adresse", url: "https://www.linkedin.com/in/Ina-Adresse?trk=x" }],
      record: { vanityName: "ina-adresse" },
      status: "linked",
      linkedTo: 0,
    },
    {
      reason: "a card whose address only begins with the same name",
      cards: [{ name: "Ina Lang", url: "https://www.linkedin.com/in/ina-adresse-2/" }],
      record: { vanityName: "ina-adresse" },
      status: "new",
    },
    {
      reason: "a card holding the mailbox the connection shows",
      cards: [{ name: "I. Post", email: "ina.post@firma.example" }],
      record: { email: "Ina.Post@firma.example" },
      status: "linked",
      linkedTo: 0,
    },
    {
      reason: "a single card of the same name, offered for review since a name alone is not enough",
      cards: [{ name: "ina namensgleich" }],
      record: { displayName: "Ina Namensgleich" },
      status: "review",
    },
    {
      reason: "two cards of the same name",
      cards: [{ name: "Ina Doppelt" }, { name: "Ina Doppelt" }],
      record: { displayName: "Ina Doppelt" },
      status: "new",
    },
    {
      reason: "a colleague's card carrying the LinkedIn address",
      cards: [{ name: "Ina Fremd", url: "https://www.linkedin.com/in/ina-fremd/", colleague: true }],
      record: { vanityName: "ina-fremd" },
      status: "new",
    },
  ])("stages a connection as $status for $reason", async ({ cards, record, status, linkedTo }) => {
    const c = await connected();
    const colleague = await signUp(server, "Kai Kollege");
    const ids = cards.map((card) => {
      const id = randomUUID();
      const home = personalAccountOf(server.db, (card.colleague ? colleague : c.user).userId);
      server.db
        .prepare(
          "INSERT INTO person (id, home_account_id, display_name, linkedin_url, created_at, updated_at) VALUES (?, ?, ?, ?, 0, 0)",
        )
        .run(id, home, card.name, card.url ?? null);
      if (card.email) {
        server.db
          .prepare("INSERT INTO person_email (id, person_id, email, is_primary) VALUES (?, ?, ?, 1)")
          .run(randomUUID(), id, card.email.toLowerCase());
      }
      return id;
    });
    const [page] = (await lease(c.user, c.id)).tasks;
    await ok(c.user, "sync/complete", {
      taskId: page.id,
      connectedAccountId: c.id,
      leaseOwner: "desk-a",
      ok: true,
      result: {
        records: [{ ...connectionRecord(30), displayName: "Jemand Anderes", vanityName: null, ...record }],
        nextCursor: null,
      },
    });
    const staged = server.db
      .prepare("SELECT match_status, person_id FROM linkedin_staging WHERE connected_account_id = ?")
      .get(c.id);
    expect(staged).toEqual({ match_status: status, person_id: linkedTo === undefined ? null : ids[linkedTo] });
  });
});

describe("pauses", () => {
  it("a cooldown stops leasing until it ends and shows in the dock; a second one never shortens it", async () => {
    const { user, id } = await connected();
    const paused = await ok(user, "sync/pause", {
      connectedAccountId: id,
      reason: "cooldown",
      cooldownHours: 24,
      messageCode: "rate_limit",
    });
    const until = Date.parse(paused.pausedUntil);
    expect(until).toBeGreaterThan(Date.now() + 23.9 * 3_600_000);
    expect(await lease(user, id)).toEqual({
      needsRelogin: false,
      needsCaptcha: false,
      pausedUntil: paused.pausedUntil,
      tasks: [],
    });
    const shorter = await ok(user, "sync/pause", { connectedAccountId: id, reason: "cooldown", cooldownHours: 1 });
    expect(shorter.pausedUntil).toBe(paused.pausedUntil);
    const dock = await call(user, "connections/syncStatus", {});
    expect(dock.body).toContainEqual(
      expect.objectContaining({
        connectedAccountId: id,
        resource: "linkedin",
        blocked: { reason: "cooldown", until: paused.pausedUntil },
      }),
    );

    // Once the cooldown lies in the past, the queue runs again.
    const [status] = await ok(user, "linkedin/connectionStatus", {});
    expect(status.settings.cooldownUntil).toBe(paused.pausedUntil);
    await ok(user, "linkedin/updateSettings", {
      id,
      settings: { cooldownUntil: new Date(Date.now() - 1000).toISOString() },
    });
    expect((await lease(user, id)).tasks).toHaveLength(1);
  });

  it("clearing one pause flag leaves the other and the user's own settings alone", async () => {
    const { user, id } = await connected({ contactInfoOptIn: true });
    await ok(user, "sync/pause", { connectedAccountId: id, reason: "relogin", messageCode: "authwall" });
    await ok(user, "sync/pause", { connectedAccountId: id, reason: "captcha", messageCode: "checkpoint" });
    expect(await lease(user, id)).toMatchObject({ needsRelogin: true, tasks: [] });

    await ok(user, "linkedin/updateSettings", {
      id,
      settings: { needsCaptcha: false, pauseReason: null, cooldownUntil: null },
    });
    const [status] = await ok(user, "linkedin/connectionStatus", {});
    expect(status.settings).toMatchObject({ needsRelogin: true, needsCaptcha: false, contactInfoOptIn: true });

    await ok(user, "linkedin/updateSettings", {
      id,
      settings: { needsRelogin: false, pauseReason: null, cooldownUntil: null },
    });
    expect((await lease(user, id)).tasks).toHaveLength(1);
  });

  it("resync starts the connection list again from the top", async () => {
    const { user, id } = await connected();
    const [task] = (await lease(user, id)).tasks;
    await ok(user, "sync/complete", {
      taskId: task.id,
      connectedAccountId: id,
      leaseOwner: "desk-a",
      ok: true,
      result: { records: [], nextCursor: "40" },
    });
    await ok(user, "linkedin/resync", {});
    const pages = tasksOf(id).filter((t) => t.kind === "connections_page" && t.status === "pending");
    expect(pages.map((t) => JSON.parse(t.payload_json))).toEqual([{ cursor: "0" }]);
  });
});

describe("photo endpoint", () => {
  const jpeg = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 1, 2, 3, 4]);

  async function linkedConnection() {
    const c = await connected();
    const home = personalAccountOf(server.db, c.user.userId);
    const personId = randomUUID();
    server.db
      .prepare(
        "INSERT INTO person (id, home_account_id, display_name, linkedin_url, created_at, updated_at) VALUES (?, ?, 'Person 7', ?, 0, 0)",
      )
      .run(personId, home, "https://www.linkedin.com/in/person-7/");
    const [task] = (await lease(c.user, c.id)).tasks;
    await ok(c.user, "sync/complete", {
      taskId: task.id,
      connectedAccountId: c.id,
      leaseOwner: "desk-a",
      ok: true,
      result: {
        records: [{ ...connectionRecord(7), pictureUrl: "https://media.licdn.com/p/7.jpg" }],
        nextCursor: null,
      },
    });
    const staging = server.db
      .prepare("SELECT id, match_status, person_id FROM linkedin_staging WHERE connected_account_id = ?")
      .get(c.id) as {
      id: string;
      match_status: string;
      person_id: string;
    };
    return { ...c, personId, staging };
  }

  it("links a connection to the user's card that holds its mailbox in another spelling, once its contact info comes", async () => {
    const c = await connected({ contactInfoOptIn: true });
    const home = personalAccountOf(server.db, c.user.userId);
    const personId = randomUUID();
    server.db
      .prepare(
        "INSERT INTO person (id, home_account_id, display_name, created_at, updated_at) VALUES (?, ?, 'P. 8', 0, 0)",
      )
      .run(personId, home);
    server.db
      .prepare("INSERT INTO person_email (id, person_id, email, is_primary) VALUES (?, ?, 'person.acht@gmail.com', 1)")
      .run(randomUUID(), personId);
    const [page] = (await lease(c.user, c.id)).tasks;
    await ok(c.user, "sync/complete", {
      taskId: page.id,
      connectedAccountId: c.id,
      leaseOwner: "desk-a",
      ok: true,
      result: { records: [connectionRecord(8)], nextCursor: null },
    });
    const staged = () =>
      server.db
        .prepare("SELECT id, match_status, person_id FROM linkedin_staging WHERE connected_account_id = ?")
        .get(c.id) as {
        id: string;
        match_status: string;
        person_id: string | null;
      };
    expect(staged()).toMatchObject({ match_status: "new", person_id: null });
    // The tasks queued before the contact info do not matter here.
    let task: { id: string; kind: string } | undefined;
    while ((task = (await lease(c.user, c.id)).tasks[0]) && task.kind !== "fetch_contact_info") {
      await ok(c.user, "sync/complete", {
        taskId: task.id,
        connectedAccountId: c.id,
        leaseOwner: "desk-a",
        ok: false,
        errorCode: "skipped:test",
      });
    }
    await ok(c.user, "sync/complete", {
      taskId: task!.id,
      connectedAccountId: c.id,
      leaseOwner: "desk-a",
      ok: true,
      result: { linkedinConnectionId: staged().id, email: "Person.Acht+li@googlemail.com", phone: null },
    });
    expect(staged()).toMatchObject({ match_status: "linked", person_id: personId });
  });

  const upload = (id: string, token: string, body: Record<string, unknown>) =>
    fetch(`${server.url}/api/v1/linkedin/photo/${id}`, {
      method: "POST",
      headers: { authorization: `Bearer ${token}`, "content-type": "application/json", origin: "pylo-app://localhost" },
      body: JSON.stringify(body),
    });

  it("takes a photo of a linked connection, serves it, and the completed task puts it on the card", async () => {
    const c = await linkedConnection();
    expect(c.staging).toMatchObject({ match_status: "linked", person_id: c.personId });
    const photoTask = tasksOf(c.id).find((t) => t.kind === "download_photo");
    expect(JSON.parse(photoTask!.payload_json)).toEqual({
      pictureCdnUrl: "https://media.licdn.com/p/7.jpg",
      personId: c.personId,
      linkedinConnectionId: c.staging.id,
    });

    const res = await upload(c.id, c.token, {
      personId: c.personId,
      linkedinConnectionId: c.staging.id,
      contentType: "image/jpeg",
      base64: jpeg.toString("base64"),
    });
    expect(res.status).toBe(200);
    expect(res.headers.get("access-control-allow-origin")).toBe("pylo-app://localhost");
    const { pictureStorageUrl } = (await res.json()) as { pictureStorageUrl: string };
    const image = await fetch(`${server.url}${pictureStorageUrl}`);
    expect(image.headers.get("content-type")).toBe("image/jpeg");
    expect(Buffer.from(await image.arrayBuffer())).toEqual(jpeg);

    // Skip ahead to the photo task: the enrich task comes first in the queue.
    server.db
      .prepare("UPDATE sync_task SET status = 'done' WHERE connected_account_id = ? AND kind <> 'download_photo'")
      .run(c.id);
    const [task] = (await lease(c.user, c.id)).tasks;
    expect(task.kind).toBe("download_photo");
    await ok(c.user, "sync/complete", {
      taskId: task.id,
      connectedAccountId: c.id,
      leaseOwner: "desk-a",
      ok: true,
      result: { pictureStorageUrl, personId: c.personId, linkedinConnectionId: c.staging.id },
    });
    expect(server.db.prepare("SELECT image_url FROM person WHERE id = ?").get(c.personId)).toEqual({
      image_url: pictureStorageUrl,
    });
  });

  it.each<
    [
      string,
      (c: Awaited<ReturnType<typeof linkedConnection>>) => { token?: string; body: Record<string, unknown> },
      number,
    ]
  >([
    [
      "a wrong token",
      (c) => ({
        token: "li_wrong",
        body: {
          personId: c.personId,
          linkedinConnectionId: c.staging.id,
          contentType: "image/jpeg",
          base64: jpeg.toString("base64"),
        },
      }),
      401,
    ],
    [
      "bytes that are not the declared image",
      (c) => ({
        body: {
          personId: c.personId,
          linkedinConnectionId: c.staging.id,
          contentType: "image/jpeg",
          base64: Buffer.from("<svg onload=alert(1)>").toString("base64"),
        },
      }),
      415,
    ],
    [
      "a type that is no raster image",
      (c) => ({
        body: {
          personId: c.personId,
          linkedinConnectionId: c.staging.id,
          contentType: "text/html",
          base64: jpeg.toString("base64"),
        },
      }),
      415,
    ],
    [
      "a connection of another account",
      (c) => ({
        body: {
          personId: c.personId,
          linkedinConnectionId: randomUUID(),
          contentType: "image/jpeg",
          base64: jpeg.toString("base64"),
        },
      }),
      404,
    ],
    [
      "a person the connection is not linked to",
      (c) => ({
        body: {
          personId: randomUUID(),
          linkedinConnectionId: c.staging.id,
          contentType: "image/jpeg",
          base64: jpeg.toString("base64"),
        },
      }),
      400,
    ],
  ])("refuses %s", async (_name, make, status) => {
    const c = await linkedConnection();
    const { token, body } = make(c);
    expect((await upload(c.id, token ?? c.token, body)).status).toBe(status);
    expect(
      server.db.prepare("SELECT count(*) AS n FROM linkedin_photo WHERE connected_account_id = ?").get(c.id),
    ).toEqual({ n: 0 });
  });

  it("answers the desktop program's preflight", async () => {
    const res = await fetch(`${server.url}/api/v1/linkedin/photo/${randomUUID()}`, {
      method: "OPTIONS",
      headers: {
        origin: "pylo-app://localhost",
        "access-control-request-method": "POST",
        "access-control-request-headers": "authorization, content-type",
      },
    });
    expect(res.status).toBe(204);
    expect(res.headers.get("access-control-allow-origin")).toBe("pylo-app://localhost");
    expect(res.headers.get("access-control-allow-headers")).toContain("authorization");
  });
});
