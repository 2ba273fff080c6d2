import { afterEach, describe, expect, it } from "vitest";
import { desktopLinkedinBridge as li, desktopWhatsappAgentBridge as wa, unavailableLinkedinBridge } from "./bridges";

function recordCommands() {
  const calls: [string, unknown][] = [];
  window.__PYLO_IPC__ = {
    invoke: async (cmd, args) => {
      calls.push([cmd, args]);
      return "ok";
    },
    listen: async () => async () => {},
  };
  return calls;
}

afterEach(() => {
  delete window.__PYLO_IPC__;
});

describe("desktop bridges", () => {
  it.each<[string, () => Promise<unknown>, string, unknown]>([
    ["openLogin()", () => li.openLogin(), "open_linkedin_window", { mode: "login" }],
    ["openLogin({})", () => li.openLogin({}), "open_linkedin_window", { mode: "login" }],
    ["openLogin({mode: null})", () => li.openLogin({ mode: null }), "open_linkedin_window", { mode: "login" }],
    ["openLogin({mode: sync})", () => li.openLogin({ mode: "sync" }), "open_linkedin_window", { mode: "sync" }],
    ["voyagerCall(ping)", () => li.voyagerCall("ping"), "linkedin_voyager_call", { op: "ping", args: {} }],
    ["voyagerFetch", () => li.voyagerFetch("/voyager/api/me"), "linkedin_voyager_fetch", { path: "/voyager/api/me" }],
    [
      "voyagerDownload",
      () => li.voyagerDownload("https://m.test/a.jpg"),
      "linkedin_download",
      { url: "https://m.test/a.jpg" },
    ],
    ["sessionStatus", () => li.sessionStatus(), "linkedin_session_status", {}],
    [
      "agent start",
      () => wa.start({ apiUrl: "https://api.test", agentToken: "tok", connectedAccountId: "id" }),
      "start_whatsapp_agent",
      { apiUrl: "https://api.test", agentToken: "tok", connectedAccountId: "id" },
    ],
    ["agent stop", () => wa.stop(), "stop_whatsapp_agent", {}],
  ])("%s sends %s", async (_, call, cmd, args) => {
    const calls = recordCommands();
    await call();
    expect(calls).toEqual([[cmd, args]]);
  });

  it("passes the command's error text through untouched", async () => {
    window.__PYLO_IPC__ = {
      invoke: () => Promise.reject("poisoned lock: another task failed inside"),
      listen: async () => async () => {},
    };
    await expect(wa.isRunning()).rejects.toBe("poisoned lock: another task failed inside");
  });

  it("the browser's bridges are unavailable and refuse every call", async () => {
    expect(unavailableLinkedinBridge.available).toBe(false);
    await expect(unavailableLinkedinBridge.openLogin()).rejects.toBeTypeOf("string");
  });
});
