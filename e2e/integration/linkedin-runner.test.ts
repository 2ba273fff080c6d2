import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createORPCClient } from "@orpc/client";
import { RPCLink } from "@orpc/client/fetch";
import type { RouterClient } from "@orpc/server";
import type { LinkedinBridge } from "web/platform-types";
import { linkedInAgentEndpoints } from "web/agent-endpoints";
import { runNextTask, type RunnerContext } from "web/linkedin-sync-runner";
import { signUp, startTestServer, type Router, type TestServer } from "api-server/test-support";

// The web client's sync runner against the real server: everything but LinkedIn itself, which a
// fake bridge answers the way the shell's commands do.

let server: TestServer;
beforeAll(async () => {
  server = await startTestServer();
});
afterAll(() => server.stop());

const PEOPLE = [
  { id: "ACoAAB1", vanity: "mara-lindqvist", first: "Mara", last: "Lindqvist" },
  { id: "ACoAAB2", vanity: "jonas-okafor", first: "Jonas", last: "Okafor" },
];
const PNG = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0]);

/** LinkedIn as the shell answers it; `blocked` makes every read a 429. */
function fakeLinkedIn() {
  const state = { blocked: false, fetched: [] as string[] };
  const answer = (status: number, body: unknown) => ({
    ok: status < 400,
    status,
    body,
    text: body === null ? "" : JSON.stringify(body),
  });
  const bridge: LinkedinBridge = {
    available: true,
    openLogin: async () => null,
    hide: async () => null,
    clearSession: async () => null,
    isOpen: async () => true,
    sessionStatus: async () => ({ windowOpen: true, href: null, urlLooksLoggedIn: true }),
    voyagerCall: async () => ({ ok: true, paths: [] }),
    voyagerFetch: async (path) => {
      state.fetched.push(path);
      if (state.blocked) return answer(429, null);
      if (path.startsWith("/voyager/api/relationships/dash/connections")) {
        return answer(200, {
          data: {
            "*elements": PEOPLE.map((p) => `urn:li:fsd_connection:${p.id}`),
            paging: { start: 0, count: 40, total: PEOPLE.length },
          },
          included: PEOPLE.map((p) => ({
            $type: "com.linkedin.voyager.dash.identity.profile.Profile",
            entityUrn: `urn:li:fsd_profile:${p.id}`,
            publicIdentifier: p.vanity,
            firstName: p.first,
            lastName: p.last,
            profilePicture: {
              displayImageReference: {
                vectorImage: {
                  rootUrl: `https://media.licdn.test/${p.id}/`,
                  artifacts: [{ width: 400, fileIdentifyingUrlPathSegment: "p.png" }],
                },
              },
            },
          })),
        });
      }
      const profile = /memberIdentity=([^&]+)/.exec(path);
      const person = profile && PEOPLE.find((p) => p.vanity === decodeURIComponent(profile[1]!));
      if (person) {
        return answer(200, {
          entityUrn: `urn:li:fsd_profile:${person.id}`,
          firstName: person.first,
          lastName: person.last,
          headline: "Partner",
          positionView: {
            elements: [
              { title: "Partner", companyName: "Nordlicht GmbH", timePeriod: { startDate: { year: 2021, month: 4 } } },
            ],
          },
        });
      }
      return answer(404, null);
    },
    voyagerDownload: async () =>
      state.blocked
        ? { ok: false, status: 429 }
        : { ok: true, status: 200, contentType: "image/png", base64: PNG.toString("base64") },
  };
  return { bridge, state };
}

async function setUp() {
  const user = await signUp(server, "Tess Tester");
  const api = createORPCClient<RouterClient<Router>>(
    new RPCLink({ url: `${server.url}/api/v1/rpc`, headers: { authorization: `Bearer ${user.token}` } }),
  );
  const home = server.db
    .prepare(
      "SELECT a.id FROM account a JOIN account_member m ON m.account_id = a.id WHERE m.user_id = ? AND a.kind = 'personal'",
    )
    .get(user.userId) as { id: string };
  const maraCard = randomUUID();
  server.db
    .prepare(
      "INSERT INTO person (id, home_account_id, display_name, linkedin_url, created_at, updated_at) VALUES (?, ?, 'Mara L.', ?, 0, 0)",
    )
    .run(maraCard, home.id, "https://www.linkedin.com/in/mara-lindqvist");
  const { agentToken, connectedAccountId } = await api.linkedin.createLive({ contactInfoOptIn: false });
  const endpoints = linkedInAgentEndpoints({ apiBase: server.url, fetch, connectedAccountId, agentToken });
  // What the panel reports once the sign-in in the LinkedIn window is confirmed.
  await endpoints.reportStatus({
    connectedAccountId,
    status: "active",
    deviceName: "Desktop",
    needsRelogin: false,
    needsCaptcha: false,
  });
  const linkedIn = fakeLinkedIn();
  const ctx: RunnerContext = {
    connectedAccountId,
    leaseOwner: "desk-e2e",
    bridge: linkedIn.bridge,
    api,
    photos: endpoints,
  };
  return { ctx, api, linkedIn, maraCard, connectedAccountId };
}

const tasks = (accountId: string) =>
  server.db
    .prepare(
      "SELECT kind, status, error_code FROM sync_task WHERE connected_account_id = ? ORDER BY priority DESC, created_at, rowid",
    )
    .all(accountId) as {
    kind: string;
    status: string;
    error_code: string | null;
  }[];

describe("the LinkedIn sync road", () => {
  it("leases the connection list, reads it, and the server keeps the records and queues the profiles", async () => {
    const { ctx, api, connectedAccountId, linkedIn } = await setUp();
    expect(await runNextTask(ctx)).toBe("ran");
    expect(linkedIn.state.fetched[0]).toContain("/voyager/api/relationships/dash/connections?");
    const observed = server.db
      .prepare(
        "SELECT external_id, record_kind, display_name, vanity_name, picture_url FROM external_observation WHERE connected_account_id = ? ORDER BY display_name",
      )
      .all(connectedAccountId);
    expect(observed).toEqual([
      {
        external_id: "urn:li:fsd_profile:ACoAAB2",
        record_kind: "connection",
        display_name: "Jonas Okafor",
        vanity_name: "jonas-okafor",
        picture_url: "https://media.licdn.test/ACoAAB2/p.png",
      },
      {
        external_id: "urn:li:fsd_profile:ACoAAB1",
        record_kind: "connection",
        display_name: "Mara Lindqvist",
        vanity_name: "mara-lindqvist",
        picture_url: "https://media.licdn.test/ACoAAB1/p.png",
      },
    ]);
    expect(await api.linkedin.progress({})).toEqual({ staging: { total: 2, enriched: 0, review: 0 } });

    expect(await runNextTask(ctx)).toBe("ran");
    expect(await api.linkedin.progress({})).toEqual({ staging: { total: 2, enriched: 1, review: 0 } });
    const profile = server.db
      .prepare(
        "SELECT experience_json FROM external_observation WHERE connected_account_id = ? AND record_kind = 'profile'",
      )
      .get(connectedAccountId) as { experience_json: string };
    expect(JSON.parse(profile.experience_json)).toEqual([
      { title: "Partner", companyName: "Nordlicht GmbH", startedOn: "2021-4", endedOn: null, current: true },
    ]);
  });

  it("a 429 pauses the account: nothing is leased while the pause lasts, and the task waits for its end", async () => {
    const { ctx, api, connectedAccountId, linkedIn } = await setUp();
    linkedIn.state.blocked = true;
    expect(await runNextTask(ctx)).toBe("ran");
    const [status] = await api.linkedin.connectionStatus({});
    expect(Date.parse(status!.settings.cooldownUntil!)).toBeGreaterThan(Date.now() + 23 * 3_600_000);
    expect(tasks(connectedAccountId)[0]).toMatchObject({
      kind: "connections_page",
      status: "pending",
      error_code: "rate_limit:429",
    });

    const fetchedBefore = linkedIn.state.fetched.length;
    linkedIn.state.blocked = false;
    expect(await runNextTask(ctx)).toBe("idle");
    expect(linkedIn.state.fetched.length).toBe(fetchedBefore);
    expect(tasks(connectedAccountId).some((t) => t.status === "leased")).toBe(false);

    // The cooldown has run out: the same page is read again.
    await api.linkedin.updateSettings({
      id: connectedAccountId,
      settings: { cooldownUntil: new Date(Date.now() - 1000).toISOString() },
    });
    expect(await runNextTask(ctx)).toBe("ran");
    expect(tasks(connectedAccountId)[0]).toMatchObject({ kind: "connections_page", status: "done" });
  });

  it("downloads a linked connection's photo, uploads it with the agent token, and the card shows it", async () => {
    const { ctx, connectedAccountId, maraCard } = await setUp();
    expect(await runNextTask(ctx)).toBe("ran");
    server.db
      .prepare("UPDATE sync_task SET status = 'done' WHERE connected_account_id = ? AND kind <> 'download_photo'")
      .run(connectedAccountId);
    expect(
      tasks(connectedAccountId)
        .filter((t) => t.status === "pending")
        .map((t) => t.kind),
    ).toEqual(["download_photo"]);
    expect(await runNextTask(ctx)).toBe("ran");
    const card = server.db.prepare("SELECT image_url FROM person WHERE id = ?").get(maraCard) as { image_url: string };
    expect(card.image_url).toMatch(new RegExp(`^/api/v1/linkedin/photo/${connectedAccountId}/`));
    const image = await fetch(`${server.url}${card.image_url}`);
    expect(Buffer.from(await image.arrayBuffer())).toEqual(PNG);
  });
});
