import fs from "node:fs/promises";
import path from "node:path";
import type { IncomingMessage, ServerResponse } from "node:http";

// The browser build of the web client, served at the server's own address: where the invitation
// links the desktop program makes open for the colleague (see the web client's WEB_PUBLIC_URL).

const TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".woff2": "font/woff2",
  ".json": "application/json",
  ".webmanifest": "application/manifest+json",
  ".txt": "text/plain; charset=utf-8",
};

async function readFile(file: string): Promise<Buffer | undefined> {
  try {
    return await fs.readFile(file);
  } catch {
    return undefined;
  }
}

/**
 * Answers GET and HEAD with the build's files by path and with its page for the client's routes
 * (paths without a file extension); false for anything else, or when `dir` holds no build.
 */
export function webClientFiles(dir: string | undefined) {
  const root = dir && path.resolve(dir);
  return async (req: IncomingMessage, res: ServerResponse, url: URL): Promise<boolean> => {
    if (!root || (req.method !== "GET" && req.method !== "HEAD") || url.pathname.startsWith("/api/")) return false;
    let wanted: string;
    try {
      wanted = decodeURIComponent(url.pathname);
    } catch {
      return false;
    }
    const file = path.join(root, path.posix.normalize(wanted));
    if (file !== root && !file.startsWith(root + path.sep)) return false;
    let served = file;
    let body = path.extname(file) ? await readFile(file) : undefined;
    if (!body && !path.extname(file)) body = await readFile((served = path.join(root, "index.html")));
    if (!body) return false;
    // Files under assets/ carry their content's hash in their names; the page must be asked for again.
    const hashed = served.startsWith(path.join(root, "assets") + path.sep);
    res.writeHead(200, {
      "content-type": TYPES[path.extname(served)] ?? "application/octet-stream",
      "cache-control": hashed ? "public, max-age=31536000, immutable" : "no-cache",
      "x-content-type-options": "nosniff",
    });
    res.end(req.method === "HEAD" ? undefined : body);
    return true;
  };
}
