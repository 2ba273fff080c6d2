import { exchangeDesktopCode } from "../api";
import { API_BASE } from "../platform";
import type { PlatformFetch } from "../platform";
import { safeRedirect } from "./safeRedirect";

export const DEEP_LINK_SCHEME = "pylo:";
export const CALLBACK_PATH = "/auth/callback";

export interface DeepLink {
  path: string;
  search: string;
}

/**
 * A part of an address as the client's router can decode it: when it does not decode (a stray "%"
 * as in "?q=100%", or "%ff"), its percent signs are taken literally.
 */
function decodable(part: string): string {
  try {
    decodeURIComponent(part);
    return part;
  } catch {
    return part.replaceAll("%", "%25");
  }
}

/** Host and path of a pylo: address, joined into a path of the web client, and its query. */
export function parseDeepLink(address: string): DeepLink | null {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return null;
  }
  if (url.protocol !== DEEP_LINK_SCHEME) return null;
  const joined = `/${url.host}${url.pathname === "/" ? "" : url.pathname}`.replace(/\/+$/, "");
  return { path: decodable(joined) || "/", search: decodable(url.search.replace(/^\?/, "")) };
}

export interface DeepLinkEffects {
  fetch: PlatformFetch;
  /** Loads an address of the web client as a new page. */
  load(path: string): void;
  storeToken(token: string): void;
  signedIn(): void;
  failed(): void;
}

async function exchangeCode(code: string, fetch: PlatformFetch): Promise<string | null> {
  try {
    return await exchangeDesktopCode({ apiBase: API_BASE, fetch }, { code });
  } catch {
    return null;
  }
}

/**
 * Acts on one address: the sign-in callback exchanges its one-time code for a session token; any
 * other link opens its path. Every path a link opens goes through safeRedirect, so a link such as
 * pylo:///other.example/x cannot become a protocol-relative address.
 */
export async function handleDeepLink(address: string, effects: DeepLinkEffects): Promise<void> {
  const link = parseDeepLink(address);
  if (!link) return;
  if (link.path !== CALLBACK_PATH) {
    const target = link.search ? `${link.path}?${link.search}` : link.path;
    effects.load(safeRedirect(target) ?? "/");
    return;
  }
  const params = new URLSearchParams(link.search);
  const code = params.get("code");
  if (!code) {
    effects.failed();
    return;
  }
  const token = await exchangeCode(code, effects.fetch);
  if (!token) {
    effects.failed();
    return;
  }
  effects.storeToken(token);
  effects.signedIn();
  effects.load(safeRedirect(params.get("next")) ?? "/");
}

export interface DeepLinkSource {
  getCurrent(): Promise<string[]>;
  subscribe(handler: (addresses: string[]) => void): Promise<() => Promise<void>>;
}

/**
 * The start links this window has already acted on. The facility answers the program's start links
 * on every page load, and acting on a link loads a new page: without this, a start link would be
 * acted on again after each load (a used code fails, any other link reloads forever).
 */
export interface HandledStartLinks {
  has(address: string): boolean;
  add(address: string): void;
}

/**
 * Handles the addresses the program was started with, one after the other, then every address
 * that arrives while the page lives. Returns the stop function for unmounting.
 */
export function startDeepLinks(
  source: DeepLinkSource,
  effects: DeepLinkEffects,
  handledStartLinks: HandledStartLinks,
): () => void {
  let stopped = false;
  // Once acting on a link has begun loading a new page, this page starts no further start link:
  // the unload would cut its exchange off and lose the token. The next page takes the rest up.
  let leaving = false;
  const acting: DeepLinkEffects = {
    ...effects,
    load: (path) => {
      leaving = true;
      effects.load(path);
    },
  };
  let unsubscribe: (() => Promise<void>) | null = null;
  const warn = (error: unknown) => console.warn("Deep-Link-Plugin nicht verfuegbar:", error);

  (async () => {
    const initial = await source.getCurrent();
    if (stopped) return;
    const handleInitial = async () => {
      for (const address of initial) {
        if (stopped || leaving) return;
        if (handledStartLinks.has(address)) continue;
        // Noted before acting, since acting may already start loading the next page.
        handledStartLinks.add(address);
        await handleDeepLink(address, acting);
      }
    };
    void handleInitial();
    // Subscribed at once, not after the start links are through: a link arriving during an
    // exchange would otherwise be lost.
    const stop = await source.subscribe((addresses) => {
      for (const address of addresses) void handleDeepLink(address, acting);
    });
    if (stopped) void stop().catch(warn);
    else unsubscribe = stop;
  })().catch(warn);

  return () => {
    stopped = true;
    if (unsubscribe) void unsubscribe().catch(() => {});
  };
}
