import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AgentChannel, parseAgentFrame, RECONNECT_DELAY_MS, type AgentFrame, type AgentSocket } from "./AgentChannel";

describe("parseAgentFrame", () => {
  it.each<[string, unknown, AgentFrame | null]>([
    [
      "stats",
      '{"type":"stats","queued":2,"flushed":7,"lastError":"boom"}',
      { type: "stats", queued: 2, flushed: 7, lastError: "boom" },
    ],
    ["stats without counts", '{"type":"stats"}', { type: "stats", queued: 0, flushed: 0, lastError: null }],
    [
      "stats with null counts",
      '{"type":"stats","queued":null,"flushed":null}',
      { type: "stats", queued: 0, flushed: 0, lastError: null },
    ],
    ["a qr code", '{"type":"qr","qr":"2@abc"}', { type: "qr", qr: "2@abc" }],
    ["an empty qr code", '{"type":"qr","qr":""}', null],
    ["a qr frame without its code", '{"type":"qr"}', null],
    ["a status", '{"type":"status","status":"connecting"}', { type: "status", status: "connecting" }],
    ["an empty status", '{"type":"status","status":""}', null],
    ["a status that is not text", '{"type":"status","status":3}', null],
    ["refreshed, reconnecting", '{"type":"refreshed","reconnecting":true}', { type: "refreshed", reconnecting: true }],
    ["refreshed without the flag", '{"type":"refreshed"}', { type: "refreshed", reconnecting: false }],
    ["an unknown type", '{"type":"hello"}', null],
    ["text that is not JSON", "stats", null],
    ["JSON that is not an object", "[1,2]", null],
    ["null", "null", null],
    ["a binary frame", new ArrayBuffer(4), null],
  ])("%s", (_name, data, expected) => {
    expect(parseAgentFrame(data)).toEqual(expected);
  });
});

class FakeSocket implements AgentSocket {
  readyState = 0;
  sent: string[] = [];
  closed = false;
  onmessage: ((event: MessageEvent) => void) | null = null;
  onclose: ((event: CloseEvent) => void) | null = null;
  send(data: string) {
    this.sent.push(data);
  }
  close() {
    this.closed = true;
  }
  accept() {
    this.readyState = 1;
  }
  receive(data: string) {
    this.onmessage?.(new MessageEvent("message", { data }));
  }
  drop() {
    this.readyState = 3;
    this.onclose?.(new CloseEvent("close"));
  }
}

function channelWithFakes() {
  const sockets: FakeSocket[] = [];
  const urls: string[] = [];
  const frames: AgentFrame[] = [];
  const channel = new AgentChannel((f) => frames.push(f), {
    connect: (url) => {
      urls.push(url);
      const socket = new FakeSocket();
      sockets.push(socket);
      return socket;
    },
  });
  return { channel, sockets, urls, frames };
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("AgentChannel", () => {
  it("connects to the agent on the loopback address and hands over the frames it understands", () => {
    const { channel, sockets, urls, frames } = channelWithFakes();
    channel.start();
    expect(urls).toEqual(["ws://127.0.0.1:8787"]);
    sockets[0]!.accept();
    sockets[0]!.receive('{"type":"status","status":"qr"}');
    sockets[0]!.receive("kaputt");
    sockets[0]!.receive('{"type":"qr","qr":"code-1"}');
    expect(frames).toEqual([
      { type: "status", status: "qr" },
      { type: "qr", qr: "code-1" },
    ]);
  });

  it("opens a new channel 2 s after each loss, without limit or back-off", () => {
    const { channel, sockets } = channelWithFakes();
    channel.start();
    for (let attempt = 1; attempt <= 5; attempt++) {
      sockets.at(-1)!.drop();
      vi.advanceTimersByTime(RECONNECT_DELAY_MS - 1);
      expect(sockets).toHaveLength(attempt);
      vi.advanceTimersByTime(1);
      expect(sockets).toHaveLength(attempt + 1);
    }
  });

  it("retries when opening the socket throws", () => {
    let calls = 0;
    const channel = new AgentChannel(() => {}, {
      connect: () => {
        calls++;
        if (calls === 1) throw new DOMException("refused", "SyntaxError");
        return new FakeSocket();
      },
    });
    channel.start();
    expect(calls).toBe(1);
    vi.advanceTimersByTime(RECONNECT_DELAY_MS);
    expect(calls).toBe(2);
    channel.stop();
  });

  it("sends a command only while the channel is open, as a frame with the type alone", () => {
    const { channel, sockets } = channelWithFakes();
    channel.start();
    expect(channel.send("refresh")).toBe(false);
    sockets[0]!.accept();
    expect(channel.send("refresh")).toBe(true);
    expect(channel.send("logout")).toBe(true);
    expect(sockets[0]!.sent).toEqual(['{"type":"refresh"}', '{"type":"logout"}']);
    sockets[0]!.drop();
    expect(channel.isOpen).toBe(false);
    expect(channel.send("refresh")).toBe(false);
  });

  it("closes on stop and never reopens, also with a retry pending", () => {
    const { channel, sockets, frames } = channelWithFakes();
    channel.start();
    sockets[0]!.accept();
    channel.stop();
    expect(sockets[0]!.closed).toBe(true);
    sockets[0]!.receive('{"type":"status","status":"connected"}');
    vi.advanceTimersByTime(10 * RECONNECT_DELAY_MS);
    expect(sockets).toHaveLength(1);
    expect(frames).toEqual([]);

    const second = channelWithFakes();
    second.channel.start();
    second.sockets[0]!.drop();
    second.channel.stop();
    vi.advanceTimersByTime(10 * RECONNECT_DELAY_MS);
    expect(second.sockets).toHaveLength(1);
  });
});
