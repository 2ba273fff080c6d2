import type { IncomingMessage, ServerResponse } from "node:http";
import { randomUUID } from "node:crypto";
import { LinkedInPhotoUpload } from "@pylo/contract";
import { authorise } from "../connections/agent-reports";
import type { Db } from "../db/db";
import { decodePathPart, HttpError, readBody, sendJson } from "../http/http-util";

// Photos of LinkedIn connections: uploaded by the desktop program with the LinkedIn agent token,
// served at an unguessable address so that image elements can show them without a header.

export const PHOTO_PREFIX = "/api/v1/linkedin/photo/";
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

const IMAGE_TYPES: Record<string, (bytes: Buffer) => boolean> = {
  "image/jpeg": (b) => b.length > 3 && b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff,
  "image/png": (b) => b.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])),
  "image/gif": (b) => b.subarray(0, 4).toString("latin1") === "GIF8",
  "image/webp": (b) =>
    b.subarray(0, 4).toString("latin1") === "RIFF" && b.subarray(8, 12).toString("latin1") === "WEBP",
};

const MAX_PHOTO_BYTES = 5 * 1024 * 1024;

/** Keeps one uploaded photo; answers the address it is served at. Only real images of the known types are kept. */
function storePhoto(
  db: Db,
  accountId: string,
  upload: { personId: string; linkedinConnectionId: string; contentType: string; base64: string },
): string {
  const type = upload.contentType.split(";")[0]!.trim().toLowerCase();
  const looksRight = IMAGE_TYPES[type];
  if (!looksRight) throw new HttpError(415, "unsupported image type");
  if (!/^[A-Za-z0-9+/]*={0,2}$/.test(upload.base64)) throw new HttpError(400, "base64 is not valid");
  const bytes = Buffer.from(upload.base64, "base64");
  if (bytes.length > MAX_PHOTO_BYTES) throw new HttpError(413, "image too large");
  if (!looksRight(bytes)) throw new HttpError(415, "content is not the declared image type");
  const staging = db
    .prepare("SELECT id, person_id FROM linkedin_staging WHERE connected_account_id = ? AND id = ?")
    .get(accountId, upload.linkedinConnectionId) as { id: string; person_id: string | null } | undefined;
  if (!staging) throw new HttpError(404, "unknown linkedinConnectionId");
  if (upload.personId && staging.person_id !== upload.personId)
    throw new HttpError(400, "personId is not linked to this connection");
  const id = randomUUID();
  db.prepare(
    "INSERT INTO linkedin_photo (id, connected_account_id, staging_id, content_type, bytes, created_at) VALUES (?, ?, ?, ?, ?, ?)",
  ).run(id, accountId, staging.id, type, bytes, Date.now());
  return `/api/v1/linkedin/photo/${accountId}/${id}`;
}

function readPhoto(db: Db, accountId: string, id: string): { contentType: string; bytes: Buffer } | undefined {
  const row = db
    .prepare("SELECT content_type, bytes FROM linkedin_photo WHERE connected_account_id = ? AND id = ?")
    .get(accountId, id) as { content_type: string; bytes: Buffer } | undefined;
  return row && { contentType: row.content_type, bytes: row.bytes };
}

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
  sendJson(res, 200, { pictureStorageUrl: storePhoto(db, accountId, parsed.data) });
  return true;
}
