// Control characters (tab and line breaks are dropped by URL parsers, the rest is odd at best) and
// backslashes (read as "/" by browsers) could turn a harmless-looking path into "//host".
// eslint-disable-next-line no-control-regex -- the control characters are what the check refuses
const UNSAFE_CHARACTER = /[\\\u0000-\u001f\u007f]/;

/**
 * Keeps a redirect target inside the web client: a non-empty path starting with one "/", without
 * a scheme, a backslash or control characters. Anything else gives undefined.
 */
export function safeRedirect(target: string | null | undefined): string | undefined {
  if (!target || !target.startsWith("/") || target.startsWith("//")) return undefined;
  if (target.includes("://") || UNSAFE_CHARACTER.test(target)) return undefined;
  return target;
}
