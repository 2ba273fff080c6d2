import { API_BASE } from "../platform";

const ABSOLUTE = /^(https?:|data:|blob:)/i;

/** Picture addresses from the API server may be relative to it ("/files/…"). */
export function resolveImageUrl(address: string): string {
  if (ABSOLUTE.test(address)) return address;
  if (address.startsWith("/")) return API_BASE + address;
  return address;
}
