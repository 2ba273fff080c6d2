import type { IncomingMessage, ServerResponse } from "node:http";
import { CLIENT_IP_HEADER, TOO_MANY_ATTEMPTS, type Auth } from "./auth";
import { toHeaders } from "./desktop-auth";
import { readBody } from "./http-util";

/** Sign-in, sign-up and session calls carry a few short fields. */
const AUTH_BODY_LIMIT = 64 * 1024;

/**
 * Hands a request to the auth server with a bounded body and the client's address taken from the
 * socket (never from the client), which the rate limits count by. A refusal by a rate limit gets
 * a text a person can read and a Retry-After header.
 */
export async function handleAuthRequest(auth: Auth, req: IncomingMessage, res: ServerResponse, url: URL) {
  const headers = toHeaders(req);
  headers.set(CLIENT_IP_HEADER, req.socket.remoteAddress ?? "unknown");
  const method = req.method ?? "GET";
  const body = method === "GET" || method === "HEAD" ? undefined : await readBody(req, AUTH_BODY_LIMIT);
  let response = await auth.handler(new Request(url, { method, headers, body }));
  if (response.status === 429) {
    const wait = response.headers.get("retry-after") ?? response.headers.get("x-retry-after") ?? "60";
    response = Response.json(
      { code: "TOO_MANY_REQUESTS", message: TOO_MANY_ATTEMPTS },
      { status: 429, headers: { "retry-after": wait } },
    );
  }
  const out: Record<string, string | string[]> = {};
  response.headers.forEach((value, name) => {
    if (!["set-cookie", "content-length", "transfer-encoding"].includes(name)) out[name] = value;
  });
  const cookies = response.headers.getSetCookie();
  if (cookies.length) out["set-cookie"] = cookies;
  const bytes = Buffer.from(await response.arrayBuffer());
  res.writeHead(response.status, { ...out, "content-length": bytes.length });
  res.end(method === "HEAD" ? undefined : bytes);
}
