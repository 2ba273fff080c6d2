// The WebSocket to the local sync agent. The agent may not be running yet (or be restarted at any
// time), so a lost channel is simply opened again every 2 s for as long as the panel is shown.

export const AGENT_CHANNEL_URL = "ws://127.0.0.1:8787";
export const RECONNECT_DELAY_MS = 2_000;

export interface AgentStats {
  queued: number;
  flushed: number;
  lastError: string | null;
}

export type AgentFrame =
  | ({ type: "stats" } & AgentStats)
  | { type: "qr"; qr: string }
  | { type: "status"; status: string }
  | { type: "refreshed"; reconnecting: boolean };

export type AgentCommand = "refresh" | "logout";

const count = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);

/** One frame from the agent, or null for anything the panel does not act on. */
export function parseAgentFrame(data: unknown): AgentFrame | null {
  if (typeof data !== "string") return null;
  let frame: unknown;
  try {
    frame = JSON.parse(data);
  } catch {
    return null;
  }
  if (typeof frame !== "object" || frame === null) return null;
  const f = frame as Record<string, unknown>;
  switch (f.type) {
    case "stats":
      return {
        type: "stats",
        queued: count(f.queued),
        flushed: count(f.flushed),
        lastError: typeof f.lastError === "string" && f.lastError !== "" ? f.lastError : null,
      };
    case "qr":
      return typeof f.qr === "string" && f.qr !== "" ? { type: "qr", qr: f.qr } : null;
    case "status":
      return typeof f.status === "string" && f.status !== "" ? { type: "status", status: f.status } : null;
    case "refreshed":
      return { type: "refreshed", reconnecting: f.reconnecting === true };
    default:
      return null;
  }
}

/** The part of a WebSocket the channel uses, so tests can hand in their own. */
export interface AgentSocket {
  readonly readyState: number;
  onmessage: ((event: MessageEvent) => void) | null;
  onclose: ((event: CloseEvent) => void) | null;
  send(data: string): void;
  close(): void;
}

const OPEN = 1;

export interface AgentChannelOptions {
  url?: string;
  connect?: (url: string) => AgentSocket;
}

export class AgentChannel {
  private socket: AgentSocket | null = null;
  private retry: ReturnType<typeof setTimeout> | null = null;
  private stopped = false;
  private readonly url: string;
  private readonly connect: (url: string) => AgentSocket;

  constructor(
    private readonly onFrame: (frame: AgentFrame) => void,
    options: AgentChannelOptions = {},
  ) {
    this.url = options.url ?? AGENT_CHANNEL_URL;
    this.connect = options.connect ?? ((url) => new WebSocket(url));
  }

  start(): void {
    this.stopped = false;
    this.open();
  }

  /** Whether a frame sent now reaches the agent. */
  get isOpen(): boolean {
    return this.socket?.readyState === OPEN;
  }

  /** Sends a command frame; false when no agent is listening. */
  send(type: AgentCommand): boolean {
    if (!this.socket || !this.isOpen) return false;
    this.socket.send(JSON.stringify({ type }));
    return true;
  }

  stop(): void {
    this.stopped = true;
    if (this.retry !== null) clearTimeout(this.retry);
    this.retry = null;
    const socket = this.socket;
    this.socket = null;
    if (socket) {
      socket.onclose = null;
      socket.onmessage = null;
      socket.close();
    }
  }

  private open(): void {
    let socket: AgentSocket;
    try {
      socket = this.connect(this.url);
    } catch {
      // A refused address throws at once in some engines; treat it as a closed channel.
      this.scheduleReconnect();
      return;
    }
    this.socket = socket;
    socket.onmessage = (event) => {
      const frame = parseAgentFrame(event.data);
      if (frame) this.onFrame(frame);
    };
    socket.onclose = () => {
      if (this.socket === socket) this.socket = null;
      this.scheduleReconnect();
    };
  }

  private scheduleReconnect(): void {
    if (this.stopped || this.retry !== null) return;
    this.retry = setTimeout(() => {
      this.retry = null;
      if (!this.stopped) this.open();
    }, RECONNECT_DELAY_MS);
  }
}
