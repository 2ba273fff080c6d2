import type { LinkedInConnection } from "@pylo/contract";
import type { LinkedInAgentEndpoints } from "../../api";
import type { LinkedinBridge } from "../../platform/types";

// The LinkedIn session as the panel sees it: the sign-in check in the LinkedIn window, the wait for
// a sign-in, and the status reports to the API server (sent with the agent token, never shown).

/** Where the agent token of the signed-in user is kept; a sign-out removes it. */
export const AGENT_TOKEN_KEY = "pylo.linkedin.agentToken";
export const SIGN_IN_POLL_MS = 1_500;
export const SIGN_IN_LIMIT_MS = 15 * 60_000;
export const ONLINE_WINDOW_MS = 90_000;
const OBSERVED_PATH_LIMIT = 40;

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

export interface PingResult {
  loggedIn: boolean;
  href: string | null;
  identity: unknown;
}

export async function pingLinkedIn(bridge: LinkedinBridge): Promise<PingResult> {
  try {
    const answer = await bridge.voyagerCall("ping", {});
    if (!isObject(answer)) return { loggedIn: false, href: null, identity: null };
    return {
      loggedIn: answer.loggedIn === true,
      href: typeof answer.href === "string" ? answer.href : null,
      identity: answer.identity ?? null,
    };
  } catch {
    return { loggedIn: false, href: null, identity: null };
  }
}

/** The member URN of the `/me` answer: its miniProfile's, else its own. */
export function identityUrnOf(identity: unknown): string | null {
  if (!isObject(identity)) return null;
  const mini = identity.miniProfile;
  const urn = isObject(mini) && mini.entityUrn ? mini.entityUrn : identity.entityUrn;
  return typeof urn === "string" && urn !== "" ? urn : null;
}

export interface CancelHandle {
  cancelled: boolean;
}

export type SignInOutcome =
  { kind: "logged_in"; href: string | null; identity: unknown } | { kind: "closed" } | { kind: "cancelled" };

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * Polls the LinkedIn window until the user is signed in, closes the window after it was open, or
 * 15 minutes pass. Failed bridge calls count as not signed in.
 */
export async function waitForLinkedInLogin(bridge: LinkedinBridge, handle: CancelHandle): Promise<SignInOutcome> {
  if (!bridge.available) return { kind: "cancelled" };
  const started = Date.now();
  let seenOpen = false;
  while (!handle.cancelled) {
    if (Date.now() - started > SIGN_IN_LIMIT_MS) return { kind: "cancelled" };
    let windowOpen = false;
    try {
      windowOpen = (await bridge.sessionStatus()).windowOpen === true;
    } catch {
      windowOpen = false;
    }
    if (handle.cancelled) break;
    if (windowOpen) {
      seenOpen = true;
      const ping = await pingLinkedIn(bridge);
      if (handle.cancelled) break;
      if (ping.loggedIn) return { kind: "logged_in", href: ping.href, identity: ping.identity };
    } else if (seenOpen) {
      return { kind: "closed" };
    }
    await sleep(SIGN_IN_POLL_MS);
  }
  return { kind: "cancelled" };
}

/** The heartbeat: the session's state and the paths LinkedIn's page requested; it never clears a pause flag. */
export async function sendLinkedInHeartbeat(
  connection: LinkedInConnection,
  reports: Pick<LinkedInAgentEndpoints, "reportStatus">,
  bridge: LinkedinBridge,
): Promise<void> {
  let observedPaths: string[] = [];
  try {
    const answer = await bridge.voyagerCall("observed", {});
    const paths = isObject(answer) && Array.isArray(answer.paths) ? answer.paths : [];
    observedPaths = paths.filter((p): p is string => typeof p === "string").slice(0, OBSERVED_PATH_LIMIT);
  } catch {
    observedPaths = [];
  }
  const settings = connection.settings;
  try {
    await reports.reportStatus({
      connectedAccountId: connection.id,
      status: connection.status === "pending" ? "pending" : "active",
      deviceName: settings.deviceName || "Desktop",
      needsRelogin: settings.needsRelogin === true,
      needsCaptcha: settings.needsCaptcha === true,
      ...(observedPaths.length > 0 ? { observedPaths } : {}),
    });
  } catch {
    // Dropped: the next heartbeat comes in 30 s.
  }
}

export function isOnline(connection: LinkedInConnection, now: number): boolean {
  if (connection.status !== "active" || !connection.settings.lastSeenAt) return false;
  const seen = Date.parse(connection.settings.lastSeenAt);
  return !Number.isNaN(seen) && now - seen < ONLINE_WINDOW_MS;
}

export function cooldownEnd(connection: LinkedInConnection, now: number): number | null {
  const until = connection.settings.cooldownUntil;
  if (!until) return null;
  const end = Date.parse(until);
  return !Number.isNaN(end) && end > now ? end : null;
}

/** The panel's connection: the first record that is not revoked. */
export function panelConnection(records: LinkedInConnection[] | undefined): LinkedInConnection | null {
  return records?.find((r) => r.status !== "revoked") ?? null;
}
