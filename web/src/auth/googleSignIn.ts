import { ApiUnreachableError, authClient, authErrorText } from "../api";
import { isDesktop } from "../kits/isDesktop";
import { m } from "../messages";
import { API_BASE, openExternal } from "../platform";
import { safeRedirect } from "./safeRedirect";

export const DESKTOP_COMPLETE_PATH = "/api/v1/desktop-auth/complete";

export type GoogleSignInResult = { ok: true; openedExternal: boolean } | { ok: false; message: string };

interface SocialSignIn {
  (request: { provider: "google"; callbackURL: string; disableRedirect?: boolean }): Promise<{
    data: { url?: string } | null;
    error: { status?: number; code?: string; message?: string } | null;
  }>;
}

export interface GoogleSignInDeps {
  desktop: boolean;
  signInSocial: SocialSignIn;
  openExternal(url: string): void;
  origin: string;
}

const defaultDeps = (): GoogleSignInDeps => ({
  desktop: isDesktop,
  signInSocial: (request) => authClient.signIn.social(request),
  openExternal,
  origin: window.location.origin,
});

/** No answer at all says so in the client's words; anything else thrown has only a library's English. */
function thrownText(error: unknown): string {
  return error instanceof ApiUnreachableError ? error.message : m.auth_google_failed();
}

/**
 * Starts a Google sign-in. On the desktop the consent happens in the system browser, which comes
 * back through a pylo: link; in a browser the page itself goes to Google.
 */
export async function googleSignIn(
  wished: string | undefined,
  deps: GoogleSignInDeps = defaultDeps(),
): Promise<GoogleSignInResult> {
  const target = safeRedirect(wished) ?? "/";
  try {
    if (!deps.desktop) {
      const callbackURL = target === "/" ? deps.origin : deps.origin + target;
      const { error } = await deps.signInSocial({ provider: "google", callbackURL });
      if (error) return { ok: false, message: authErrorText(error, m.auth_google_failed()) };
      return { ok: true, openedExternal: false };
    }
    const callbackURL = `${API_BASE}${DESKTOP_COMPLETE_PATH}?next=${encodeURIComponent(target)}`;
    const { data, error } = await deps.signInSocial({ provider: "google", callbackURL, disableRedirect: true });
    if (error) return { ok: false, message: authErrorText(error, m.auth_google_failed()) };
    if (!data?.url) return { ok: false, message: m.auth_google_no_url() };
    deps.openExternal(data.url);
    return { ok: true, openedExternal: true };
  } catch (error) {
    return { ok: false, message: thrownText(error) };
  }
}
