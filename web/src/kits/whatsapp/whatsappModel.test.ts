import { describe, expect, it } from "vitest";
import type { WhatsAppConnection } from "@pylo/contract";
import {
  INITIAL_AGENT_VIEW,
  agentNotRunning,
  applyAgentFrame,
  badgeKind,
  displayAccountId,
  isOnline,
  shortError,
  shownAccount,
} from "./whatsappModel";

const row = (
  id: string,
  status: WhatsAppConnection["status"],
  externalAccountId: string | null,
  settings = {},
): WhatsAppConnection => ({
  id: `00000000-0000-4000-8000-00000000000${id}`,
  status,
  externalAccountId,
  settings,
});

describe("the shown account", () => {
  it.each<[string, WhatsAppConnection[] | undefined, string | null]>([
    ["none before the answer", undefined, null],
    ["none in an empty list", [], null],
    ["the live row before an earlier active one", [row("1", "active", "jid:49"), row("2", "pending", "live:x")], "2"],
    // The live row wins even when revoked, so the page offers to connect again.
    ["a revoked live row over an active other", [row("1", "active", "jid:49"), row("2", "revoked", "live:x")], "2"],
    [
      "the first row that is not revoked",
      [row("1", "revoked", "jid:1"), row("2", "error", null), row("3", "active", "jid:3")],
      "2",
    ],
    ["none when all are revoked", [row("1", "revoked", "jid:1")], null],
  ])("%s", (_name, rows, id) => {
    const shown = shownAccount(rows);
    expect(shown ? shown.id.slice(-1) : null).toBe(id);
  });
});

describe("online", () => {
  const now = Date.parse("2025-03-01T12:00:00Z");
  it.each<[string, WhatsAppConnection, boolean]>([
    ["active, seen 89 s ago", row("1", "active", null, { lastSeenAt: "2025-03-01T11:58:31Z" }), true],
    ["active, seen 90 s ago", row("1", "active", null, { lastSeenAt: "2025-03-01T11:58:30Z" }), false],
    ["active, never seen", row("1", "active", null), false],
    ["active, an unreadable time", row("1", "active", null, { lastSeenAt: "gestern" }), false],
    ["pending, just seen", row("1", "pending", null, { lastSeenAt: "2025-03-01T11:59:59Z" }), false],
  ])("%s", (_name, account, expected) => {
    expect(isOnline(account, now)).toBe(expected);
  });
});

describe("texts of the account row", () => {
  it.each([
    ["jid:4915112345678", "+4915112345678"],
    ["live:abc", "live:abc"],
    ["4915jid:1", "4915jid:1"],
    [null, ""],
  ])("shows %s as %s", (id, shown) => {
    expect(displayAccountId(id)).toBe(shown);
  });

  it("cuts a long error to its first 120 characters", () => {
    expect(shortError("x".repeat(500))).toBe("x".repeat(120));
  });
});

describe("badge", () => {
  it.each<[boolean, WhatsAppConnection["status"], string, boolean, string]>([
    [true, "active", "disconnected", false, "active"],
    [true, "error", "connected", false, "active"],
    [true, "pending", "idle", false, "waiting"],
    [true, "error", "qr", false, "waiting"],
    [true, "error", "idle", true, "disconnected"],
    [false, "active", "idle", true, "active"],
    [false, "active", "idle", false, "disconnected"],
    [false, "pending", "qr", false, "disconnected"],
  ])("bridge %s, account %s, agent %s, online %s: %s", (bridge, status, agent, online, expected) => {
    expect(badgeKind(bridge, row("1", status, null), agent, online)).toBe(expected);
  });
});

describe("agent view", () => {
  it("follows the pairing: a QR code, then connected removes it", () => {
    let view = applyAgentFrame(INITIAL_AGENT_VIEW, { type: "status", status: "starting" });
    view = applyAgentFrame(view, { type: "qr", qr: "code" });
    expect(view).toMatchObject({ agentStatus: "qr", qr: "code" });
    view = applyAgentFrame(view, { type: "status", status: "connecting" });
    expect(view.qr).toBe("code");
    view = applyAgentFrame(view, { type: "status", status: "connected" });
    expect(view).toMatchObject({ agentStatus: "connected", qr: null });
  });

  it.each([
    ["idle stays idle", "idle", "idle"],
    ["a seen agent is gone", "connected", "disconnected"],
  ])("no agent running: %s and the stats are dropped, the QR code stays", (_name, before, after) => {
    const view = agentNotRunning({
      agentStatus: before,
      stats: { queued: 1, flushed: 2, lastError: null },
      qr: "code",
    });
    expect(view).toEqual({ agentStatus: after, stats: null, qr: "code" });
  });
});
