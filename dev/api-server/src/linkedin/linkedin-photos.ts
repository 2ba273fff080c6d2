import type { IncomingMessage, ServerResponse } from "node:http";
import { LinkedInPhotoUpload } from "@pylo/contract";
import { authorise } from "../connections/agent-reports";
import type { Db } from "../db/db";
import { decodePathPart, HttpError, readBody, sendJson } from "../http/http-util";
import { MAX_PHOTO_BYTES, PhotoError, readPhoto, storePhoto } from "./linkedin-sync";

// Photos of LinkedIn connections: uploaded by the desktop program with the LinkedIn agent token,
// served at an unguessable address so that image elements can show them without a header.

export const PHOTO_PREFIX = "/api/v1/linkedin/photo/";
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export async function handleLinkedInPhoto(
  db: Db,
  req: IncomingMessage,
  res: ServerResponse,
  url: URL,
): Promise<boolean> {
  if (!url.pathname.startsWith(PHOTO_PREFIX)) return false;
  const parts = url.pathname.slice(PHOTO_PREFIX.length).split("/");
  if (parts.length === 2 && UUID.test(parts[0]!) && UUID.test(parts[1]!)) {
    if (req.method !== "GET" && req.method !== "HEAD") throw new HttpError(405, "Method Not Supported");
    const photo = readPhoto(db, parts[0]!, parts[1]!);
    if (!photo) throw new HttpError(404, "Not Found");
    res.writeHead(200, {
      "content-type": photo.contentType,
      "content-length": photo.bytes.length,
      "cache-control": "private, max-age=86400",
      "x-content-type-options": "nosniff",
      "content-security-policy": "default-src 'none'",
    });
    res.end(req.method === "HEAD" ? undefined : photo.bytes);
    return true;
  }
  if (parts.length !== 1 || !parts[0]) throw new HttpError(404, "Not Found");
  if (req.method !== "POST") throw new HttpError(405, "Method Not Supported");
  const accountId = decodePathPart(parts[0]);
  authorise(db, req, accountId, "linkedin");
  const type = req.headers["content-type"] ?? "";
  if (!type.toLowerCase().startsWith("application/json"))
    throw new HttpError(415, "Content-Type must be application/json");
  // Base64 is a third larger than the image, plus the few other fields.
  const text = await readBody(req, Math.ceil((MAX_PHOTO_BYTES * 4) / 3) + 4096);
  let body: unknown;
  try {
    body = JSON.parse(text);
  } catch {
    throw new HttpError(400, "Body is not valid JSON");
  }
  const parsed = LinkedInPhotoUpload.safeParse(body);
  if (!parsed.success) {
    sendJson(res, 400, { message: "invalid photo upload", issues: parsed.error.issues });
    return true;
  }
  try {
    sendJson(res, 200, { pictureStorageUrl: storePhoto(db, accountId, parsed.data) });
  } catch (error) {
    if (error instanceof PhotoError) throw new HttpError(error.status, error.message);
    throw error;
  }
  return true;
}
