// What every build's platform module provides; the desktop and browser builds each implement it.

export type PlatformFlag = "desktop" | "browser";

export interface PlatformStorage {
  get(key: string): string | null;
  set(key: string, value: string): void;
  remove(key: string): void;
}

/** Options of the shell's HTTP facility that ride along with the standard fetch options. */
export interface FacilityOptions {
  maxRedirections?: number;
  connectTimeout?: number;
  proxy?: unknown;
  danger?: unknown;
}

export type PlatformFetch = (input: RequestInfo | URL, init?: RequestInit & FacilityOptions) => Promise<Response>;

export interface WhatsappAgentStartOptions {
  apiUrl: string;
  agentToken: string;
  connectedAccountId: string;
}

export interface WhatsappAgentBridge {
  readonly available: boolean;
  start(options: WhatsappAgentStartOptions): Promise<unknown>;
  stop(): Promise<unknown>;
  clearSession(): Promise<unknown>;
  isRunning(): Promise<boolean>;
}

export type LinkedinWindowMode = "login" | "relogin" | "captcha" | "show" | "sync";

export interface LinkedinSessionStatus {
  windowOpen: boolean;
  href: string | null;
  urlLooksLoggedIn: boolean;
}

export interface LinkedinBridge {
  readonly available: boolean;
  openLogin(options?: { mode?: LinkedinWindowMode | null } | null): Promise<unknown>;
  hide(): Promise<unknown>;
  clearSession(): Promise<unknown>;
  isOpen(): Promise<boolean>;
  sessionStatus(): Promise<LinkedinSessionStatus>;
  voyagerCall(op: string, args?: Record<string, unknown>): Promise<unknown>;
  voyagerFetch(path: string): Promise<unknown>;
  voyagerDownload(url: string): Promise<unknown>;
}

/**
 * Where the locale survives reloads. In a browser it is a cookie; the desktop program's own
 * scheme keeps no cookies, so there it is an expiring storage entry with the same meaning.
 */
export interface LocaleCookie {
  read(): string | null;
  write(value: string, maxAgeSeconds: number): void;
  clear(): void;
}

export interface Platform {
  flag: PlatformFlag;
  platformStorage: PlatformStorage;
  platformFetch: PlatformFetch;
  openExternal(url: string): void;
  whatsappAgentBridge: WhatsappAgentBridge;
  linkedinBridge: LinkedinBridge;
  localeCookie: LocaleCookie;
}
