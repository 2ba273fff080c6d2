import { afterEach, describe, expect, it } from "vitest";
import { desktopFetch } from "./desktopFetch";

type Handler = (args: Record<string, unknown>) => unknown;

/** A stand-in for the shell's bridge that records every command and answers from a table. */
function fakeIpc(handlers: Record<string, Handler>) {
  const calls: { cmd: string; args: Record<string, unknown> }[] = [];
  window.__PYLO_IPC__ = {
    invoke: async (cmd, args = {}) => {
      calls.push({ cmd, args });
      const handler = handlers[cmd];
      if (!handler) throw `unexpected command ${cmd}`;
      return handler(args);
    },
    listen: async () => async () => {},
  };
  return calls;
}

const piece = (...bytes: number[]) => new Uint8Array(bytes).buffer;

function sendAnswer(status: number, extra: Partial<Record<string, unknown>> = {}) {
  return {
    status,
    statusText: "X",
    url: "https://api.test/final",
    headers: [["content-type", "text/plain"]],
    rid: 7,
    ...extra,
  };
}

afterEach(() => {
  delete window.__PYLO_IPC__;
});

describe("desktopFetch", () => {
  it("sends nothing when the signal has already fired", async () => {
    const calls = fakeIpc({});
    const controller = new AbortController();
    controller.abort();
    await expect(desktopFetch("https://api.test/x", { signal: controller.signal })).rejects.toThrow(
      "Request cancelled",
    );
    expect(calls).toEqual([]);
  });

  it("cancels the request when the signal fires while it is being set up", async () => {
    const controller = new AbortController();
    const calls = fakeIpc({
      "plugin:http|fetch": () => {
        controller.abort();
        return 3;
      },
      "plugin:http|fetch_cancel": () => null,
    });
    await expect(desktopFetch("https://api.test/x", { signal: controller.signal })).rejects.toThrow(
      "Request cancelled",
    );
    expect(calls.map((c) => c.cmd)).toEqual(["plugin:http|fetch", "plugin:http|fetch_cancel"]);
    expect(calls[1].args).toEqual({ rid: 3 });
  });

  it("cancels and fails at once when the signal fires while waiting for the answer", async () => {
    const controller = new AbortController();
    const calls = fakeIpc({
      "plugin:http|fetch": () => 4,
      "plugin:http|fetch_send": () => {
        setTimeout(() => controller.abort(), 0);
        return new Promise(() => {});
      },
      "plugin:http|fetch_cancel": () => null,
    });
    await expect(desktopFetch("https://api.test/x", { signal: controller.signal })).rejects.toThrow(
      "Request cancelled",
    );
    expect(calls.at(-1)).toEqual({ cmd: "plugin:http|fetch_cancel", args: { rid: 4 } });
  });

  it("passes headers and body as the facility expects them", async () => {
    const calls = fakeIpc({
      "plugin:http|fetch": () => 1,
      "plugin:http|fetch_send": () => sendAnswer(204),
    });
    await desktopFetch("https://api.test/rpc", {
      method: "POST",
      headers: { "X-Pylo-Account": "acc-1", authorization: "Bearer t" },
      body: "hallo",
      redirect: "manual",
      cache: "no-store",
    });
    const config = calls[0].args.clientConfig as Record<string, unknown>;
    expect(config.method).toBe("POST");
    expect(config.url).toBe("https://api.test/rpc");
    // Given headers first, then what the body implies.
    expect(config.headers).toEqual([
      ["authorization", "Bearer t"],
      ["x-pylo-account", "acc-1"],
      ["content-type", "text/plain;charset=UTF-8"],
    ]);
    expect(config.data).toBeInstanceOf(Uint8Array);
    expect(new TextDecoder().decode(config.data as Uint8Array)).toBe("hallo");
    expect(Object.keys(config).sort()).toEqual(
      ["connectTimeout", "danger", "data", "headers", "maxRedirections", "method", "proxy", "url"].sort(),
    );
  });

  it("sends a null body for an empty request", async () => {
    const calls = fakeIpc({
      "plugin:http|fetch": () => 1,
      "plugin:http|fetch_send": () => sendAnswer(204),
    });
    await desktopFetch("https://api.test/health");
    expect((calls[0].args.clientConfig as Record<string, unknown>).data).toBeNull();
  });

  it.each([204, 205, 304])("a %i answer has no body", async (status) => {
    const calls = fakeIpc({
      "plugin:http|fetch": () => 1,
      "plugin:http|fetch_send": () => sendAnswer(status),
    });
    const response = await desktopFetch("https://api.test/x");
    expect(response.status).toBe(status);
    expect(response.body).toBeNull();
    expect(await response.text()).toBe("");
    expect(calls.map((c) => c.cmd)).not.toContain("plugin:http|fetch_read_body");
  });

  it("streams the body piece by piece without overlapping reads", async () => {
    const pieces = [piece(104, 97, 0), piece(108, 108, 111, 0), piece(0, 0, 1)];
    let reading = 0;
    let overlapped = false;
    fakeIpc({
      "plugin:http|fetch": () => 1,
      "plugin:http|fetch_send": () => sendAnswer(200),
      "plugin:http|fetch_read_body": async (args) => {
        expect(args).toEqual({ rid: 7 });
        if (reading++ > 0) overlapped = true;
        await new Promise((resolve) => setTimeout(resolve, 1));
        reading--;
        return pieces.shift();
      },
    });
    const response = await desktopFetch("https://api.test/x");
    expect(response.url).toBe("https://api.test/final");
    expect(response.clone().url).toBe("https://api.test/final");
    expect(response.headers.get("content-type")).toBe("text/plain");
    expect(response.statusText).toBe("X");
    expect(await response.text()).toBe("hallo");
    expect(overlapped).toBe(false);
  });

  it("a failed read fails the stream with the facility's text and cancels the body", async () => {
    const calls = fakeIpc({
      "plugin:http|fetch": () => 1,
      "plugin:http|fetch_send": () => sendAnswer(200),
      "plugin:http|fetch_read_body": () => Promise.reject("connection reset"),
      "plugin:http|fetch_cancel_body": () => null,
    });
    const response = await desktopFetch("https://api.test/x");
    await expect(response.text()).rejects.toThrow("connection reset");
    expect(calls.at(-1)).toEqual({ cmd: "plugin:http|fetch_cancel_body", args: { rid: 7 } });
  });

  it("an abort while reading fails the stream and cancels the body", async () => {
    const controller = new AbortController();
    const calls = fakeIpc({
      "plugin:http|fetch": () => 1,
      "plugin:http|fetch_send": () => sendAnswer(200),
      "plugin:http|fetch_read_body": () => {
        controller.abort();
        return piece(1, 0);
      },
      "plugin:http|fetch_cancel_body": () => null,
    });
    const response = await desktopFetch("https://api.test/x", { signal: controller.signal });
    await expect(response.arrayBuffer()).rejects.toThrow("Request cancelled");
    expect(calls.filter((c) => c.cmd === "plugin:http|fetch_cancel_body")).toEqual([
      { cmd: "plugin:http|fetch_cancel_body", args: { rid: 7 } },
    ]);
  });

  it("a reader that cancels the stream cancels the body", async () => {
    const calls = fakeIpc({
      "plugin:http|fetch": () => 1,
      "plugin:http|fetch_send": () => sendAnswer(200),
      "plugin:http|fetch_read_body": () => piece(1, 0),
      "plugin:http|fetch_cancel_body": () => null,
    });
    const response = await desktopFetch("https://api.test/x");
    await response.body!.cancel();
    expect(calls.at(-1)?.cmd).toBe("plugin:http|fetch_cancel_body");
  });

  it.each(["plugin:http|fetch", "plugin:http|fetch_send"])(
    "fails with the facility's error text when %s fails",
    async (failing) => {
      fakeIpc({
        "plugin:http|fetch": () => 1,
        "plugin:http|fetch_send": () => sendAnswer(200),
        [failing]: () => Promise.reject("url not allowed on the configured scope: https://evil.test/"),
      });
      await expect(desktopFetch("https://evil.test/")).rejects.toThrow(
        new TypeError("url not allowed on the configured scope: https://evil.test/"),
      );
    },
  );
});
