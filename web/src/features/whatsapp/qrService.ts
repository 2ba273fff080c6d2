// The public service that draws the pairing code as an image. A build setting
// (VITE_PYLO_QR_SERVICE), so that tests and private installations can point it elsewhere.

declare global {
  interface ImportMetaEnv {
    readonly VITE_PYLO_QR_SERVICE?: string;
  }
}

const DEFAULT_QR_SERVICE = "https://api.qrserver.com";

/** Only an HTTPS service, or one on this machine, may receive the pairing code. */
export function qrServiceBase(setting: string | undefined): string {
  if (!setting) return DEFAULT_QR_SERVICE;
  let url: URL;
  try {
    url = new URL(setting);
  } catch {
    return DEFAULT_QR_SERVICE;
  }
  const loopback = ["localhost", "127.0.0.1", "[::1]"].includes(url.hostname);
  if (url.protocol !== "https:" && !(url.protocol === "http:" && loopback)) return DEFAULT_QR_SERVICE;
  return `${url.origin}${url.pathname}`.replace(/\/+$/, "");
}

export const QR_SERVICE_BASE = qrServiceBase(import.meta.env.VITE_PYLO_QR_SERVICE);
