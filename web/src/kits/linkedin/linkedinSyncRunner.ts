import type {
  ExternalRecord,
  LinkedInPhotoUpload,
  LinkedInPhotoUploadResult,
  SyncLeaseResult,
  SyncTask,
} from "@pylo/contract";
import type { LinkedinBridge, PlatformStorage } from "../../platform/types";
import { parseConnectionsPage, parseContactInfo, parseProfile } from "./linkedinParsers";

// Carries out the LinkedIn sync tasks the API server hands out: one task per lease, read inside the
// user's own LinkedIn session through the shell, reported back as records. LinkedIn's cookies never
// leave the machine; the server sees only what the parsers make of the answers.

export type VoyagerErrorCode =
  "not_logged_in" | "authwall" | "checkpoint" | "rate_limit" | "http_error" | "parse_error";

export class VoyagerRequestError extends Error {
  override readonly name = "VoyagerRequestError";
  constructor(
    readonly code: VoyagerErrorCode,
    readonly httpStatus = 0,
    message?: string,
  ) {
    super(message || code);
  }
}

export const VoyagerPaths = {
  connectionsDash:
    "/voyager/api/relationships/dash/connections?decorationId=com.linkedin.voyager.dash.deco.web.mynetwork.ConnectionList-16&q=search&start=0&count=40",
  connectionsDashWithProfile:
    "/voyager/api/relationships/dash/connections?decorationId=com.linkedin.voyager.dash.deco.web.mynetwork.ConnectionListWithProfile-16&q=search&sortType=RECENTLY_ADDED",
  profileDash: (identity: string) =>
    `/voyager/api/identity/dash/profiles?q=memberIdentity&memberIdentity=${encodeURIComponent(identity)}&decorationId=com.linkedin.voyager.dash.deco.identity.profile.FullProfileWithEntities-93`,
  contactInfo: (publicIdentifier: string) =>
    `/voyager/api/identity/profiles/${encodeURIComponent(publicIdentifier)}/profileContactInfo`,
} as const;

const PAGE_SIZE = 40;
const DETAIL_LIMIT = 60;
export const LEASE_OWNER_KEY = "pylo.linkedin.leaseOwner";

/** The API procedures the runner calls; the real client in the app, a fake in tests. */
export interface SyncApi {
  sync: {
    lease(input: { connectedAccountId: string; leaseOwner: string; limit: number }): Promise<SyncLeaseResult>;
    complete(input: {
      taskId: string;
      connectedAccountId: string;
      leaseOwner: string;
      ok: boolean;
      result?: Record<string, unknown>;
      errorCode?: string;
    }): Promise<unknown>;
    pause(input: {
      connectedAccountId: string;
      reason: "relogin" | "captcha" | "cooldown";
      cooldownHours?: number;
      messageCode: string;
    }): Promise<unknown>;
  };
}

export interface RunnerContext {
  connectedAccountId: string;
  leaseOwner: string;
  bridge: LinkedinBridge;
  api: SyncApi;
  /** Where downloaded photos go: the API server's upload, authorised by the agent token. */
  photos: { uploadPhoto(upload: LinkedInPhotoUpload): Promise<LinkedInPhotoUploadResult> };
}

export type RunOutcome = "ran" | "idle" | "needs_relogin" | "needs_captcha";

export function classifyVoyagerStatus(status: number): VoyagerErrorCode | null {
  if (status === 401) return "authwall";
  if (status === 429) return "rate_limit";
  if (status === 403) return "checkpoint";
  if (status === 999 || status === 302) return "authwall";
  if (status >= 400) return "http_error";
  return null;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

const nonEmptyText = (value: unknown): string | undefined =>
  typeof value === "string" && value !== "" ? value : undefined;

/** A payload field as text: strings as they are, numbers written out, anything else empty. */
const payloadText = (value: unknown): string =>
  typeof value === "string" ? value : typeof value === "number" && Number.isFinite(value) ? String(value) : "";

export async function voyagerRequest(bridge: LinkedinBridge, path: string): Promise<unknown> {
  const answer = await bridge.voyagerFetch(path);
  if (!isObject(answer)) throw new VoyagerRequestError("parse_error");
  if (answer.ok === false && answer.code === "not_logged_in") throw new VoyagerRequestError("not_logged_in");
  const status = typeof answer.status === "number" ? answer.status : 0;
  const text = typeof answer.text === "string" ? answer.text : "";
  const classified = classifyVoyagerStatus(status);
  if (classified) throw new VoyagerRequestError(classified, status, text.slice(0, 200));
  if (answer.ok === false) {
    const detail = [nonEmptyText(answer.code), nonEmptyText(answer.message)].filter(Boolean).join(": ");
    throw new VoyagerRequestError("http_error", status, detail || `status ${status}`);
  }
  return answer.body ?? null;
}

export function connectionListPaths(start: number, count: number): string[] {
  const paging = `&start=${start}&count=${count}`;
  return [
    VoyagerPaths.connectionsDashWithProfile + paging,
    "/voyager/api/relationships/dash/connections?q=search&sortType=RECENTLY_ADDED" + paging,
    VoyagerPaths.connectionsDash.replace("&start=0&count=40", "") + paging,
  ];
}

/** Puts the page's start and size into a path LinkedIn's own page requested, query or Rest.li tuple form. */
export function rewritePagingParams(path: string, start: number, count: number): string {
  let result = path;
  if (/[?&]start=\d+/.test(result)) {
    result = result.replace(/([?&]start=)\d+/, `$1${start}`);
  } else if (/[(,]start:\d+/.test(result)) {
    result = result.replace(/([(,]start:)\d+/, `$1${start}`);
  } else {
    result += `${result.includes("?") ? "&" : "?"}start=${start}`;
  }
  if (/[?&]count=\d+/.test(result)) {
    result = result.replace(/([?&]count=)\d+/, `$1${count}`);
  } else if (/[(,]count:\d+/.test(result)) {
    result = result.replace(/([(,]count:)\d+/, `$1${count}`);
  }
  return result;
}

function startOf(cursor: unknown): number {
  let start = 0;
  if (typeof cursor === "string" && cursor !== "") start = Number(cursor);
  else if (typeof cursor === "number") start = cursor;
  return Number.isFinite(start) ? start : 0;
}

async function connectionsPage(ctx: RunnerContext, payload: Record<string, unknown>) {
  const start = startOf(payload.cursor);
  let body: unknown;
  let answered = false;
  let lastError: unknown;
  for (const path of connectionListPaths(start, PAGE_SIZE)) {
    try {
      body = await voyagerRequest(ctx.bridge, path);
      answered = true;
      break;
    } catch (error) {
      if (!(error instanceof VoyagerRequestError) || error.code !== "http_error") throw error;
      lastError = error;
    }
  }
  if (!answered) {
    // LinkedIn renames its decorations without notice; the paths its own page uses today work.
    const observed = await ctx.bridge.voyagerCall("observed", { contains: "connection" });
    const rawPaths = isObject(observed) && Array.isArray(observed.paths) ? observed.paths : [];
    const paths = rawPaths.filter((p): p is string => typeof p === "string");
    for (const path of paths) {
      try {
        body = await voyagerRequest(ctx.bridge, rewritePagingParams(path, start, PAGE_SIZE));
        answered = true;
        break;
      } catch (error) {
        lastError = error;
      }
    }
    if (!answered) {
      if (lastError instanceof VoyagerRequestError) {
        throw new VoyagerRequestError(
          lastError.code,
          lastError.httpStatus,
          `${lastError.message} [obs=${paths.length}]`,
        );
      }
      throw lastError;
    }
  }
  const page = parseConnectionsPage(body);
  const records: ExternalRecord[] = page.records.map((r) => ({
    provider: "linkedin",
    externalId: r.externalId,
    recordKind: "connection",
    displayName: r.displayName,
    headline: r.headline,
    vanityName: r.vanityName,
    pictureUrl: r.pictureUrl,
  }));
  return { records, nextCursor: page.nextStart === null ? null : String(page.nextStart) };
}

const stripPrefix = (value: string, prefix: string) => (value.startsWith(prefix) ? value.slice(prefix.length) : value);

async function enrichProfile(ctx: RunnerContext, payload: Record<string, unknown>) {
  const urn = payloadText(payload.profileUrn);
  const publicIdentifier = typeof payload.vanityName === "string" ? payload.vanityName : "";
  const bare = stripPrefix(stripPrefix(urn, "urn:li:fsd_profile:"), "urn:li:fs_miniProfile:");
  const identity = publicIdentifier || bare || urn;
  let body: unknown;
  try {
    body = await voyagerRequest(ctx.bridge, VoyagerPaths.profileDash(identity));
  } catch (error) {
    if (!(error instanceof VoyagerRequestError) || error.code !== "http_error") throw error;
    body = await voyagerRequest(
      ctx.bridge,
      `/voyager/api/identity/dash/profiles?q=memberIdentity&memberIdentity=${encodeURIComponent(identity)}`,
    );
  }
  const profile = parseProfile(body);
  if (!profile || profile.externalId === "") throw new VoyagerRequestError("parse_error", 0, "empty profile");
  const record: ExternalRecord = {
    provider: "linkedin",
    externalId: profile.externalId,
    recordKind: "profile",
    displayName: profile.displayName,
    headline: profile.headline,
    vanityName: profile.vanityName ?? (publicIdentifier || null),
    pictureUrl: profile.pictureUrl,
    experience: profile.experience,
  };
  return { record };
}

async function fetchContactInfo(ctx: RunnerContext, payload: Record<string, unknown>) {
  const linkedinConnectionId = payloadText(payload.linkedinConnectionId);
  // An empty public identifier is taken as given: the URN is no way into the contact-info address.
  const publicIdentifier =
    typeof payload.vanityName === "string"
      ? payload.vanityName
      : typeof payload.profileUrn === "string"
        ? stripPrefix(payload.profileUrn, "urn:li:fsd_profile:")
        : "";
  if (publicIdentifier === "") return { linkedinConnectionId, email: null, phone: null };
  const contact = parseContactInfo(await voyagerRequest(ctx.bridge, VoyagerPaths.contactInfo(publicIdentifier)));
  return { linkedinConnectionId, email: contact.email, phone: contact.phone };
}

async function downloadPhoto(ctx: RunnerContext, payload: Record<string, unknown>) {
  const address = payloadText(payload.pictureCdnUrl);
  const personId = payloadText(payload.personId);
  const linkedinConnectionId = payloadText(payload.linkedinConnectionId);
  if (address === "") throw new VoyagerRequestError("parse_error", 0, "no picture url");
  const download = await ctx.bridge.voyagerDownload(address);
  if (!isObject(download) || download.ok !== true || typeof download.base64 !== "string") {
    const status = isObject(download) && typeof download.status === "number" ? download.status : 0;
    throw new VoyagerRequestError("http_error", status, "photo download failed");
  }
  const contentType = nonEmptyText(download.contentType) ?? "image/jpeg";
  let pictureStorageUrl: string;
  try {
    ({ pictureStorageUrl } = await ctx.photos.uploadPhoto({
      personId,
      linkedinConnectionId,
      contentType,
      base64: download.base64,
    }));
  } catch (error) {
    const status = isObject(error) && typeof error.status === "number" ? error.status : 0;
    throw new VoyagerRequestError("http_error", status, error instanceof Error ? error.message : String(error));
  }
  return { pictureStorageUrl, personId, linkedinConnectionId };
}

const HANDLERS: Record<
  string,
  (ctx: RunnerContext, payload: Record<string, unknown>) => Promise<Record<string, unknown>>
> = {
  connections_page: connectionsPage,
  enrich_profile: enrichProfile,
  fetch_contact_info: fetchContactInfo,
  download_photo: downloadPhoto,
};

/** The error code reported for a failure: the code, ":" and at most 60 characters of detail. */
export function errorCodeOf(error: unknown): { code: string; errorCode: string } {
  let code = "http_error";
  let detail: string;
  if (error instanceof VoyagerRequestError) {
    code = error.code;
    detail = error.httpStatus ? String(error.httpStatus) : error.message;
  } else {
    detail = error instanceof Error ? error.message : String(error);
  }
  detail = detail.slice(0, DETAIL_LIMIT);
  return { code, errorCode: detail ? `${code}:${detail}` : code };
}

export async function pauseForError(ctx: RunnerContext, code: string): Promise<void> {
  const base = { connectedAccountId: ctx.connectedAccountId, messageCode: code };
  if (code === "authwall" || code === "not_logged_in") await ctx.api.sync.pause({ ...base, reason: "relogin" });
  else if (code === "checkpoint") await ctx.api.sync.pause({ ...base, reason: "captcha" });
  else if (code === "rate_limit") await ctx.api.sync.pause({ ...base, reason: "cooldown", cooldownHours: 24 });
}

export async function executeTask(task: SyncTask, ctx: RunnerContext): Promise<void> {
  const ids = { taskId: task.id, connectedAccountId: ctx.connectedAccountId, leaseOwner: ctx.leaseOwner };
  const handler = HANDLERS[task.kind];
  try {
    if (!handler) {
      await ctx.api.sync.complete({ ...ids, ok: false, errorCode: "unknown_kind" });
      return;
    }
    const result = await handler(ctx, isObject(task.payload) ? task.payload : {});
    await ctx.api.sync.complete({ ...ids, ok: true, result });
  } catch (error) {
    const { code, errorCode } = errorCodeOf(error);
    // Pause before completing, so that no further task is leased into the block; a failed pause
    // leaves the task to run out at the server.
    await pauseForError(ctx, code);
    try {
      await ctx.api.sync.complete({ ...ids, ok: false, errorCode });
    } catch {
      // The lease runs out and the server hands the task out again.
    }
  }
}

export async function runNextTask(ctx: RunnerContext): Promise<RunOutcome> {
  if (!ctx.bridge.available) return "idle";
  const lease = await ctx.api.sync.lease({
    connectedAccountId: ctx.connectedAccountId,
    leaseOwner: ctx.leaseOwner,
    limit: 1,
  });
  if (lease.needsRelogin) return "needs_relogin";
  if (lease.needsCaptcha) return "needs_captcha";
  if (lease.pausedUntil) return "idle";
  const task = lease.tasks[0];
  if (!task) return "idle";
  await executeTask(task, ctx);
  return "ran";
}

/** One id per installation; "desktop" when local storage keeps nothing. */
export function leaseOwnerId(storage: PlatformStorage): string {
  const stored = storage.get(LEASE_OWNER_KEY);
  if (stored) return stored;
  const id = `desk-${crypto.randomUUID()}`;
  storage.set(LEASE_OWNER_KEY, id);
  return storage.get(LEASE_OWNER_KEY) === id ? id : "desktop";
}

export const HEARTBEAT_INTERVAL_MS = 30_000;
export const TICK_INTERVAL_MS = 45_000;

/**
 * The loop's pace from a build setting (VITE_PYLO_LINKEDIN_TICK_MS, a whole number of
 * milliseconds), 45 s without one: only the program's end-to-end tests shorten it, which would
 * otherwise wait minutes.
 */
export function tickInterval(setting: unknown): number {
  const ms = typeof setting === "string" && /^\d+$/.test(setting) ? Number(setting) : 0;
  return ms > 0 ? ms : TICK_INTERVAL_MS;
}

export interface SyncLoopOptions {
  /** What the panel saw when the loop started; the loop restarts when any of it changes. */
  view: { status: string; cooldownActive: boolean; needsRelogin: boolean; needsCaptcha: boolean };
  context: Omit<RunnerContext, "leaseOwner">;
  storage: PlatformStorage;
  /** Time between ticks; TICK_INTERVAL_MS unless the build sets another (see tickInterval). */
  tickIntervalMs?: number;
  heartbeat(): Promise<void>;
  onNeedsRelogin(): void;
  onNeedsCaptcha(): void;
  onTaskRan(): void;
}

/**
 * Starts one run of the sync loop: a heartbeat and a tick at once, then a heartbeat every 30 s
 * and a tick every 45 s. Ticks are not serialised: the server decides which task goes to whom.
 * Answers the stop function; a tick already under way finishes on its own.
 */
export function startSyncLoop(options: SyncLoopOptions): () => void {
  let stopped = false;
  const leaseOwner = leaseOwnerId(options.storage);
  const { view } = options;
  const tick = async () => {
    if (stopped || view.cooldownActive || view.needsRelogin || view.needsCaptcha || view.status !== "active") return;
    try {
      const outcome = await runNextTask({ ...options.context, leaseOwner });
      if (outcome === "needs_relogin") options.onNeedsRelogin();
      else if (outcome === "needs_captcha") options.onNeedsCaptcha();
      else if (outcome === "ran") options.onTaskRan();
    } catch {
      // The next tick tries again.
    }
  };
  const beat = () => {
    options.heartbeat().catch(() => undefined);
  };
  beat();
  void tick();
  const heartbeatTimer = setInterval(beat, HEARTBEAT_INTERVAL_MS);
  const tickTimer = setInterval(() => void tick(), options.tickIntervalMs ?? TICK_INTERVAL_MS);
  return () => {
    stopped = true;
    clearInterval(heartbeatTimer);
    clearInterval(tickTimer);
  };
}
