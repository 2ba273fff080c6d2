import { createHash, timingSafeEqual } from "node:crypto";
import type { IncomingMessage, ServerResponse } from "node:http";
import { LinkedInStatusReport, WhatsAppAgentStatusReport } from "@pylo/contract";
import type { Db } from "../db/db";
import { decodePathPart, HttpError, readJson, sendJson } from "../http/http-util";
import { supersedeEarlierWhatsAppLinks } from "../whatsapp/whatsapp";

// Status reports of the sync agents: the WhatsApp agent process and the web client's LinkedIn runner.
// Each authenticates with the agent token issued for its connected account.

const ROUTES = [
  { prefix: "/api/v1/whatsapp/status/", provider: "whatsapp", schema: WhatsAppAgentStatusReport },
  { prefix: "/api/v1/linkedin/status/", provider: "linkedin", schema: LinkedInStatusReport },
] as const;

export const hashAgentToken = (token: string) => createHash("sha256").update(token).digest("hex");

interface ConnectionRow {
  id: string;
  agent_token_hash: string | null;
  status: string;
  settings_json: string;
}

export function authorise(db: Db, req: IncomingMessage, accountId: string, provider: string): ConnectionRow {
  const header = req.headers.authorization ?? "";
  const token = header.toLowerCase().startsWith("bearer ") ? header.slice(7).trim() : "";
  const row = db
    .prepare("SELECT id, agent_token_hash, status, settings_json FROM connected_account WHERE id = ? AND provider = ?")
    .get(accountId, provider) as ConnectionRow | undefined;
  const expected = Buffer.from(row?.agent_token_hash ?? "0".repeat(64), "hex");
  const given = Buffer.from(hashAgentToken(token), "hex");
  // One answer for an unknown account and a wrong token, so neither can be probed.
  if (!token || !row?.agent_token_hash || !timingSafeEqual(expected, given)) {
    throw new HttpError(401, "Unauthorized");
  }
  if (row.status === "revoked") throw new HttpError(403, "connection revoked");
  return row;
}

export async function handleAgentReport(db: Db, req: IncomingMessage, res: ServerResponse, url: URL): Promise<boolean> {
  const route = ROUTES.find((r) => url.pathname.startsWith(r.prefix));
  if (!route) return false;
  if (req.method !== "POST") throw new HttpError(405, "Method Not Supported");
  const accountId = decodePathPart(url.pathname.slice(route.prefix.length));
  const connection = authorise(db, req, accountId, route.provider);
  const parsed = route.schema.safeParse(await readJson(req));
  if (!parsed.success) {
    sendJson(res, 400, { message: "invalid status report", issues: parsed.error.issues });
    return true;
  }
  const report = parsed.data;
  if (report.connectedAccountId !== accountId)
    throw new HttpError(400, "connectedAccountId does not match the address");

  const now = Date.now();
  const settings = JSON.parse(connection.settings_json) as Record<string, unknown>;
  settings.lastSeenAt = new Date(now).toISOString();
  if (report.deviceName) settings.deviceName = report.deviceName;
  let progress: { processed: number; done: boolean } | undefined;
  if (route.provider === "whatsapp") {
    const r = report as WhatsAppAgentStatusReport;
    if (r.contactsSynced !== undefined || r.contactsSyncDone !== undefined) {
      progress = { processed: r.contactsSynced ?? 0, done: r.contactsSyncDone ?? false };
    }
  } else {
    const r = report as LinkedInStatusReport;
    if (r.needsRelogin !== undefined) settings.needsRelogin = r.needsRelogin;
    if (r.needsCaptcha !== undefined) settings.needsCaptcha = r.needsCaptcha;
    if (r.connectionsDiscovered !== undefined) settings.connectionsDiscovered = r.connectionsDiscovered;
    if (r.profilesEnriched !== undefined) settings.profilesEnriched = r.profilesEnriched;
    if (r.observedPaths) settings.observedVoyagerPaths = r.observedPaths;
  }

  db.transaction(() => {
    db.prepare(
      `UPDATE connected_account SET status = ?, external_account_id = coalesce(?, external_account_id),
         settings_json = ?, last_seen_at = ? WHERE id = ?`,
    ).run(report.status, report.externalAccountId ?? null, JSON.stringify(settings), now, accountId);
    if (route.provider === "whatsapp" && report.externalAccountId) {
      supersedeEarlierWhatsAppLinks(db, accountId, report.externalAccountId);
    }
    if (progress) {
      db.prepare(
        `INSERT INTO sync_progress (connected_account_id, resource, processed, finished_at, updated_at)
         VALUES (@id, 'whatsapp', @processed, @finished, @now)
         ON CONFLICT (connected_account_id, resource) DO UPDATE SET
           processed = excluded.processed, finished_at = excluded.finished_at, updated_at = excluded.updated_at`,
      ).run({ id: accountId, processed: progress.processed, finished: progress.done ? now : null, now });
    }
  })();
  sendJson(res, 200, { ok: true });
  return true;
}
